// Whether the folder of an update takes a new file at all: a folder that refuses the lock file
// refuses every file, which is no other program's hold and is told at once.
#include "app/folder_lock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "support/temp_folder.h"

namespace ledg::app {
namespace {

TEST(FolderLock, TellsAFolderThatTakesNoFileFromOneWithSomethingInTheWay) {
    test::TempFolder temp;
    const std::wstring folder = temp.path() + L"\\";
    {
        const FolderLock lock(folder);
        EXPECT_TRUE(lock.taken());
        EXPECT_FALSE(lock.takes_no_file());
        const FolderLock second(folder);
        EXPECT_TRUE(second.busy());
        EXPECT_FALSE(second.takes_no_file());
    }
    // A missing folder takes nothing.
    const FolderLock missing(temp / L"gone\\");
    EXPECT_FALSE(missing.taken());
    EXPECT_TRUE(missing.takes_no_file());
    // A folder under the lock's name: the folder itself takes files.
    ASSERT_TRUE(::CreateDirectoryW((folder + L"javit.~lck").c_str(), nullptr));
    const FolderLock in_the_way(folder);
    EXPECT_FALSE(in_the_way.taken());
    EXPECT_FALSE(in_the_way.takes_no_file());
    ::RemoveDirectoryW((folder + L"javit.~lck").c_str());
}

}  // namespace
}  // namespace ledg::app
