// The main window while an index check runs: the check waits for its lanes with the window live,
// and what the operator does meanwhile (F10, the start button, the menu, closing the window)
// must neither run in the middle of the check nor hold it behind a window of its own. TERMEK's
// field nev is made a range whose comparisons wait at a gate that the test opens, so an index
// build of TERMEK runs on a lane for exactly as long as a case needs it to.
#include "gui/message_driver.h"
#include "index_check_fixture.h"

namespace ledg::test {
namespace {

class WindowDuringCheckTest : public IndexCheckTest {
  protected:
    // TERMEK's nev as a range over text whose comparisons wait while the gate is shut; shut.
    void gate_termek() {
        sql(L"CREATE TABLE public.ledg_gate (shut boolean NOT NULL)");
        sql(L"INSERT INTO public.ledg_gate VALUES (false)");
        sql(L"CREATE FUNCTION public.ledg_gated_cmp(a text, b text) RETURNS integer "
            L"LANGUAGE plpgsql AS 'BEGIN "
            L"WHILE (SELECT shut FROM public.ledg_gate) LOOP PERFORM pg_sleep(0.02); END LOOP; "
            L"RETURN bttextcmp(a COLLATE \"C\", b COLLATE \"C\"); END'");
        sql(L"CREATE OPERATOR CLASS public.ledg_gated_ops FOR TYPE text USING btree AS "
            L"OPERATOR 1 <, OPERATOR 2 <=, OPERATOR 3 =, OPERATOR 4 >=, OPERATOR 5 >, "
            L"FUNCTION 1 public.ledg_gated_cmp(text, text)");
        sql(L"CREATE TYPE public.ledg_gated AS RANGE (subtype = text, "
            L"subtype_opclass = public.ledg_gated_ops)");
        sql(L"ALTER TABLE termek ALTER COLUMN nev TYPE public.ledg_gated "
            L"USING public.ledg_gated(nev, nev, '[]')");
        set_gate(true);
    }

    void set_gate(bool shut) {
        sql(L"UPDATE public.ledg_gate SET shut = " + std::wstring(shut ? L"true" : L"false"));
    }

    // Statements of the program that run now on the test's database (the test's own aside).
    std::wstring active(const std::wstring& like = L"%") {
        const auto r = admin->run(
            L"postgres", L"SELECT string_agg(query, ' | ') FROM pg_stat_activity WHERE datname = " +
                             edb::quote_literal(database) +
                             L" AND state = 'active' AND pid <> pg_backend_pid() AND query LIKE " +
                             edb::quote_literal(like));
        return r.rows.at(0).at(0).value_or(L"");
    }
    // TERMEK's first index is being built on a lane and waits at the gate.
    bool build_at_gate() { return !active(L"%CREATE INDEX \"termek.nev\"%").empty(); }

    // The visible windows of this thread besides the main window: a message, a menu.
    std::vector<HWND> other_windows() const {
        std::vector<HWND> others;
        for (HWND w : thread_windows())
            if (w != window->handle() && ::IsWindowVisible(w)) others.push_back(w);
        return others;
    }
    // Fails with what opened, and closes it so that the check can go on.
    void expect_no_other_window() {
        for (HWND w : other_windows()) {
            ADD_FAILURE() << "opened during the check: " << win::to_utf8(class_name(w)) << " \""
                          << win::to_utf8(window_text(w)) << "\"";
            if (auto* form = dynamic_cast<ui::TAbl_uzen*>(gui::Control::from_handle(w))) {
                form->esc_lehet = true;
                form->close();
            } else if (class_name(w) == L"#32768") {
                ::EndMenu();
            } else {
                ::PostMessageW(w, WM_CLOSE, 0, 0);
            }
        }
    }

    // Closes the window once running() holds: from the title bar's button, answered "Nem" (the
    // work must then still run), then with Esc, answered "Igen". The question's labels go into
    // *question.
    void stop_by_closing(Driver& d, const std::function<bool()>& running,
                         std::wstring* question = nullptr) {
        d.then(running)
            .then([this] {
                click_title_close(window->handle());
                return true;
            })
            .then(when_message_open([question](ui::TAbl_uzen& form) {
                if (question)
                    for (gui::Label* label : inspect(form).labels)
                        *question += label->text() + L"|";
                click(message_button(form, 2)->handle());  // Nem
            }))
            .then([this, running] {
                EXPECT_TRUE(::IsWindowVisible(window->handle()));
                EXPECT_TRUE(running());
                press_key(VK_ESCAPE);
                return true;
            })
            .then(when_message_open([](ui::TAbl_uzen& form) {
                click(message_button(form, 1)->handle());  // Igen
            }));
    }

    // What the server logged since the mark that holds the text.
    static std::size_t server_logged(std::uintmax_t mark, const std::string& text) {
        std::ifstream in(log_path(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(mark));
        std::size_t found = 0;
        for (std::string line; std::getline(in, line);) found += contains(line, text) ? 1 : 0;
        return found;
    }
};

// F10, the start button, the right click and the menu key while TERMEK's index is being built:
// nothing opens over the check (before, F10 ran the update, whose message stood over the check
// and held it), the build is still at the gate, and once it may go on the check runs to its end.
// Meanwhile the other lane has the other tables, and the caption follows the walk to its last
// table while it waits for TERMEK.
TEST_F(WindowDuringCheckTest, CommandsOfTheWindowDoNothingWhileTheCheckRuns) {
    gate_termek();
    Driver d(*app);
    d.then([this] { return build_at_gate() && window->caption() == L"67/67 VTSZ"; })
        .then([this] {
            EXPECT_FALSE(window->bStart.enabled());
            press_key(VK_F10);
            click(window->bStart.handle());
            ::PostMessageW(window->Panel1.handle(), WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
            ::PostMessageW(window->handle(), WM_CONTEXTMENU,
                           reinterpret_cast<WPARAM>(window->handle()), MAKELPARAM(-1, -1));
            return true;
        })
        .then([this] {
            // Posted input is handled before the timer's next tick.
            expect_no_other_window();
            EXPECT_TRUE(build_at_gate());
            set_gate(false);
            return true;
        });

    run_full_check();

    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(window->caption(), L"Kész! 67 tábla");
    EXPECT_EQ(app->screen_cursor(), gui::Cursor::Default);  // the waits' hourglass is gone
    EXPECT_FALSE(window->outcome().has_value());            // no update ran
    EXPECT_EQ(window->checklist_step(), 0);
    EXPECT_EQ(indexes(database, L"TERMEK").at(L"nev"), L"nev");
    EXPECT_EQ(events_with("Teljes index ellenőrzés kész").size(), 1u);
    EXPECT_TRUE(window->bStart.enabled());
    EXPECT_TRUE(window->utprg.enabled());
    EXPECT_TRUE(window->PopupMenu1.auto_popup);
}

// Closing the window while TERMEK's index is being built asks first: "Nem" (from the title
// bar's close button) lets the check go on; "Igen" (from Esc) cancels the build on the server,
// logs where the check was broken off, and closes the window once the lanes are free.
TEST_F(WindowDuringCheckTest, ClosingTheWindowAsksAndStopsTheCheck) {
    gate_termek();
    std::wstring question;
    Driver d(*app);
    stop_by_closing(
        d, [this] { return build_at_gate(); }, &question);
    const auto mark = log_mark();

    run_check();

    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(contains(win::to_utf8(question), "Az index ellenőrzés még fut (67/67 VTSZ)"))
        << win::to_utf8(question);
    EXPECT_FALSE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(app->terminated());
    EXPECT_EQ(active(), L"");
    EXPECT_EQ(server_logged(mark, "canceling statement due to user request"), 1u);
    EXPECT_EQ(indexes(database, L"TERMEK").count(L"nev"), 0u);
    const auto stopped = events_with("megszakítva");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(contains(stopped[0], "Index ellenőrzés megszakítva a kezelő kérésére, " +
                                         win::to_utf8(database) + ": 67/67 VTSZ"))
        << stopped[0];
}

// The server ends the connection of the lane that builds TERMEK's index, while the full check's
// walk has gone on to its last table: the run ends with the lost link in the error report, and
// the caption names the table the lane was at, not where the walk had got to.
TEST_F(WindowDuringCheckTest, LostLinkNamesTheTableItsLaneWasAt) {
    gate_termek();
    Driver d(*app);
    d.then([this] { return build_at_gate() && window->caption() == L"67/67 VTSZ"; }).then([this] {
        admin->run(L"postgres",
                   L"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = " +
                       edb::quote_literal(database) +
                       L" AND query LIKE '%CREATE INDEX \"termek.nev\"%'");
        return true;
    });

    run_full_check();

    EXPECT_TRUE(d.finished());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "57P01") || contains(errors[0], "08S01")) << errors[0];
    EXPECT_EQ(window->caption(), L"8/67 TERMEK");
    EXPECT_EQ(window->cursor(), gui::Cursor::Default);
    EXPECT_EQ(indexes(database, L"TERMEK").count(L"nev"), 0u);
}

// An error ends the walk (a repair of RAKTAR that fails) while TERMEK's index is being built on
// a lane: the build is cancelled before the error report is shown, instead of the report
// waiting for a build that may run for minutes.
TEST_F(WindowDuringCheckTest, ErrorReportComesAfterTheLanesWereCancelled) {
    // RAKTAR's first index reaches no row (server.sh): the table is verified and repaired.
    copy_of(L"ledgd_2015");
    gate_termek();
    sql(L"CREATE OR REPLACE FUNCTION public.repairtable(table_name text) RETURNS boolean "
        L"LANGUAGE plpgsql AS 'BEGIN RAISE EXCEPTION ''the repair failed''; END'");
    std::vector<std::wstring> at_report;
    app->on_exception = [&](std::exception_ptr e) {
        errors.push_back(win::to_utf8(describe_error(e)));
        at_report.push_back(active());
    };
    const auto mark = log_mark();

    run_check();

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contains(errors[0], "the repair failed")) << errors[0];
    EXPECT_EQ(at_report, std::vector<std::wstring>{L""});
    EXPECT_EQ(server_logged(mark, "canceling statement due to user request"), 1u);
    EXPECT_EQ(indexes(database, L"TERMEK").count(L"nev"), 0u);
    EXPECT_EQ(window->caption(), L"RAKTAR");
    EXPECT_TRUE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(window->bStart.enabled());
}

// RAKTAR's first index reaches no row (server.sh): the quick check has the table verified and
// repaired, on the window's thread. The repair waits at a gate: meanwhile the window answers
// (the driver's steps run in its loop), "Nem" lets the repair go on, and "Igen" cancels it on
// the server, logs where the check was broken off and closes the window.
TEST_F(WindowDuringCheckTest, LongRepairWaitsWithTheWindowLiveAndClosingStopsIt) {
    copy_of(L"ledgd_2015");
    sql(L"CREATE TABLE public.ledg_gate (shut boolean NOT NULL)");
    sql(L"INSERT INTO public.ledg_gate VALUES (true)");
    sql(L"CREATE OR REPLACE FUNCTION public.repairtable(table_name text) RETURNS boolean "
        L"LANGUAGE plpgsql AS 'BEGIN WHILE (SELECT shut FROM public.ledg_gate) LOOP "
        L"PERFORM pg_sleep(0.02); END LOOP; RETURN true; END'");
    const auto repairing = [this] { return !active(L"%RepairTable%").empty(); };
    Driver d(*app);
    d.then([&] {
        if (!repairing()) return false;
        EXPECT_EQ(window->caption(), L"RAKTAR");
        return true;
    });
    stop_by_closing(d, repairing);
    const auto mark = log_mark();

    run_check();

    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_FALSE(::IsWindowVisible(window->handle()));
    EXPECT_TRUE(app->terminated());
    EXPECT_EQ(active(), L"");
    // The statement the server cancelled (the lanes may have had builds of their own): the
    // error's STATEMENT line follows its CONTEXT lines.
    std::ifstream in(log_path(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(mark));
    bool cancelled = false, repair_cancelled = false;
    for (std::string line; std::getline(in, line);) {
        if (contains(line, "canceling statement due to user request")) {
            cancelled = true;
        } else if (cancelled && contains(line, "STATEMENT:")) {
            repair_cancelled = repair_cancelled || contains(line, "RepairTable");
            cancelled = false;
        }
    }
    EXPECT_TRUE(repair_cancelled);
    const auto stopped = events_with("megszakítva");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(contains(stopped[0], "Index ellenőrzés megszakítva a kezelő kérésére, " +
                                         win::to_utf8(database) + ": 52/67 RAKTAR"))
        << stopped[0];
    EXPECT_FALSE(contains(stopped[0], "(")) << stopped[0];
}

}  // namespace
}  // namespace ledg::test
