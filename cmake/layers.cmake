# The layers of src/ and what each may include (docs/architecture.md). Every library, test
# program and benchmark compiles against an include view: a folder in the build tree holding
# links to the source folders (or, at the top of platform/, the single headers) of its own
# layer and of the layers below it, and nothing else. src/ and the source root are no include
# directories, so an include of a higher layer fails to compile.

file(GLOB LEDG_PLATFORM_HEADERS RELATIVE ${PROJECT_SOURCE_DIR}/src CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/platform/*.h)

# What each layer sees, as paths under src/ (resources/... under the source root).
set(LEDG_SEES_platform ${LEDG_PLATFORM_HEADERS} platform/win)
set(LEDG_SEES_gui ${LEDG_SEES_platform} platform/gui)
set(LEDG_SEES_edb ${LEDG_SEES_platform} platform/edb)
set(LEDG_SEES_crash ${LEDG_SEES_gui} platform/crash)
set(LEDG_SEES_ui ${LEDG_SEES_gui} ui resources/resource_ids.h)
# The statement runner hands errors to the report outbox (platform/crash/report_sender.h).
set(LEDG_SEES_sql ${LEDG_SEES_edb} platform/crash sql)
# The installation's settings, locator and path helpers need no database and no window: of the
# client layer, only the server's defaults that the locator gives an INI file without them.
set(LEDG_SEES_install ${LEDG_SEES_platform} platform/edb/remote_defaults.h install)
# The data module opens the installation's session and wires its waits to the toolkit's
# hourglass.
set(LEDG_SEES_data ${LEDG_SEES_sql} platform/gui install data)
# The index check and the update stand side by side over the installation: the check sees the
# statement runner and the installation, never a window; the update engine sees the
# installation's settings and path helpers, never a window nor the database.
set(LEDG_SEES_maintenance ${LEDG_SEES_sql} install maintenance)
set(LEDG_SEES_update ${LEDG_SEES_platform} install update)
set(LEDG_SEES_app ${LEDG_SEES_data} ui resources/resource_ids.h maintenance update app)

# Gives target the include view of layer (PRIVATE: a view is never passed on to the targets
# that link this one; each of them has its own).
function(ledg_include_view target layer)
  if(NOT DEFINED LEDG_SEES_${layer})
    message(FATAL_ERROR "No layer ${layer}")
  endif()
  set(view ${CMAKE_BINARY_DIR}/include_views/${target})
  file(REMOVE_RECURSE ${view})
  set(entries ${LEDG_SEES_${layer}})
  list(REMOVE_DUPLICATES entries)
  foreach(entry IN LISTS entries)
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${entry})
      set(source ${PROJECT_SOURCE_DIR}/src/${entry})
    else()
      set(source ${PROJECT_SOURCE_DIR}/${entry})
    endif()
    get_filename_component(folder ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${source} ${view}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()
