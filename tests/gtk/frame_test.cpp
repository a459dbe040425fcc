/*
 * Checks frames on GTK: closing, types and sizes, the order of destruction, message boxes, dropped
 * file lists and the start of the back end. Tests built on the fixture read the recorded messages,
 * and some set a reaction that answers a message in place of the default handling. The two tests
 * without the fixture parse a URI list directly and start the back end in a child process that has
 * no display.
 */
#include "tests/gtk/gtkFixture.h"

#include <clocale>
#include <cstdlib>

#include "platform/gtk/gtkDrop.h"

namespace {

using qv::gtk::QV_GTK_BOX_CLOSE;
using Frames = GtkFixture;

TEST_F(Frames, CloseStyles)
{
    // A closable frame hears the close and, left to the default handling,
    // is destroyed; one whose close is greyed consumes the request.
    const qvWinHandle closable = frame(200, 100);
    const qvWinHandle fixed = frame(200, 100, QV_FRAME_NORMAL, false);
    ASSERT_TRUE(showAndWait(closable));
    ASSERT_TRUE(showAndWait(fixed));
    EXPECT_TRUE(gtk_window_get_deletable(GTK_WINDOW(backend().widget(closable))));
    EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(backend().widget(fixed))));
    // gtk_window_close only queues the request, so nothing happens until the main context runs.
    // Waiting for the first frame to vanish and then settling gives the request on the fixed frame
    // its turn too; only then does the lack of a QV_WM_CLOSE there prove anything.
    gtk_window_close(GTK_WINDOW(backend().widget(closable)));
    gtk_window_close(GTK_WINDOW(backend().widget(fixed)));
    ASSERT_TRUE(pumpUntil([&] { return !backend().exists(closable); }));
    settle();
    EXPECT_EQ(messagesOf(QV_WM_CLOSE, closable).size(), 1u);
    EXPECT_EQ(messagesOf(QV_WM_DESTROY, closable).size(), 1u);
    EXPECT_TRUE(backend().exists(fixed));
    EXPECT_TRUE(messagesOf(QV_WM_CLOSE, fixed).empty());
    // The toolkit may keep a closable frame: answering the close itself.
    backend().setClosable(fixed, true);
    // The answer 1 takes the place of the default handling, which is what destroys a frame, so the
    // close is heard and the frame stays.
    reaction() = [](const Received &r) -> intptr_t { return r.message == QV_WM_CLOSE ? 1 : 0; };
    gtk_window_close(GTK_WINDOW(backend().widget(fixed)));
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_CLOSE, fixed).empty(); }));
    EXPECT_TRUE(backend().exists(fixed));
}

TEST_F(Frames, FrameTypesAndSettings)
{
    const qvWinHandle dialog = frame(200, 100, QV_FRAME_DIALOG, true, false);
    const qvWinHandle popup = frame(200, 100, QV_FRAME_POPUP);
    GtkWindow *dialogWindow = GTK_WINDOW(backend().widget(dialog));
    EXPECT_EQ(gtk_window_get_type_hint(dialogWindow), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_FALSE(gtk_window_get_resizable(dialogWindow));
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(backend().widget(popup))));
    EXPECT_TRUE(gtk_window_get_decorated(dialogWindow));
    // A frame that cannot be resized still takes the size it is given.
    ASSERT_TRUE(showAndWait(dialog));
    qvWinRect client;
    backend().clientRect(dialog, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    // Destroying a frame tells the frame, then its controls.
    const qvWinHandle box = control(dialog, QV_WIN_PANEL, 1, 0, 0, 100, 50, "", QV_WS_VISIBLE | QV_WS_BORDER);
    const qvWinHandle label = control(box, QV_WIN_LABEL, 2, 4, 4, 50, 16, "x");
    backend().destroy(dialog);
    EXPECT_FALSE(backend().exists(label));
    const std::vector<Received> destroyed = messagesOf(QV_WM_DESTROY);
    // The windows nest as dialog, box, label, and the messages come from the outermost inwards.
    // The popup is still alive and adds none.
    ASSERT_EQ(destroyed.size(), 3u);
    EXPECT_EQ(destroyed[0].window, dialog);
    EXPECT_EQ(destroyed[1].window, box);
    EXPECT_EQ(destroyed[2].window, label);
    // The fixture needs this as well: frames_ still holds the dialog, so TearDown destroys it once
    // more.
    backend().destroy(dialog); // a repeated destroy is ignored
}

TEST_F(Frames, MessageBoxesAnsweredThroughTheSimulateInterface)
{
    const qvWinHandle top = frame(200, 100);
    ASSERT_TRUE(showAndWait(top));
    // Closing a box answers Cancel where that button exists and OK where OK stands alone.
    const struct {
        unsigned type;
        std::vector<int> actions;
        int answer;
        bool deletable;
    } cases[] = {
        {QV_MB_YESNOCANCEL | QV_MB_ICONQUESTION, {QV_ANSWER_NO}, QV_ANSWER_NO, true},
        {QV_MB_OKCANCEL, {QV_GTK_BOX_CLOSE}, QV_ANSWER_CANCEL, true},
        {QV_MB_OK | QV_MB_ICONERROR, {QV_GTK_BOX_CLOSE}, QV_ANSWER_OK, true},
        {QV_MB_RETRYCANCEL | QV_MB_ICONWARNING, {QV_ANSWER_RETRY}, QV_ANSWER_RETRY, true},
        // Yes/No cannot be closed: the close is ignored and Yes answers.
        {QV_MB_YESNO, {QV_GTK_BOX_CLOSE, QV_ANSWER_YES}, QV_ANSWER_YES, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The actions are queued first because messageBox returns only once it has its answer. The
        // Yes/No case needs two: the close leaves the box open, and Yes then ends it.
        for (int action : c.actions) backend().simulateMessageBox(action);
        EXPECT_EQ(backend().messageBox(top, "Relly close window?", "Question", c.type), c.answer);
        const qv::gtk::MessageBoxRecord &box = backend().lastMessageBox();
        EXPECT_EQ(box.deletable, c.deletable);
        EXPECT_EQ(box.text, "Relly close window?");
    }
    // Reads the record left by the last case, so the Yes/No entry has to stay at the end of the
    // table.
    EXPECT_EQ(backend().lastMessageBox().answers, (std::vector<int>{QV_ANSWER_YES, QV_ANSWER_NO}));
}

TEST(GtkDropList, FileUrisBecomePathsByteForByte)
{
    // The comment, the http line and the empty line give no path; the other four do, including the
    // last one, which has no line end. %FF%FE%E3%81%82 becomes those five bytes, although they are
    // not valid UTF-8 as a whole.
    const std::string list = "# comment\r\n"
                             "file:///tmp/a%20b.wav\r\n"
                             "http://example.org/x.wav\r\n"
                             "file:///tmp/%FF%FE%E3%81%82.wav\r\n"
                             "file://localhost/tmp/c.wav\r\n"
                             "\r\n"
                             "file:///tmp/last.wav";
    const std::vector<std::string> expected = {"/tmp/a b.wav", "/tmp/\xFF\xFE\xE3\x81\x82.wav", "/tmp/c.wav", "/tmp/last.wav"};
    EXPECT_EQ(qv::gtk::pathsOfUriList(list), expected);
    EXPECT_TRUE(qv::gtk::pathsOfUriList("file://elsewhere.invalid/tmp/x\r\n").empty());
    EXPECT_TRUE(qv::gtk::pathsOfUriList("").empty());
}

TEST_F(Frames, DropsDeliverPathsToFramesThatAcceptThem)
{
    const qvWinHandle top = frame(200, 100);
    std::vector<std::string> delivered;
    // The lambda refers to a local of this test. TearDown drops the reaction before it destroys
    // the frames, so their last messages do not reach a vector that is gone.
    reaction() = [&delivered](const Received &r) -> intptr_t {
        if (r.message != QV_WM_DROPFILES) return 0;
        const auto *drop = reinterpret_cast<const qvWinDrop *>(r.p2);
        for (int i = 0; i < drop->count; i++) delivered.emplace_back(drop->paths[i]);
        return 0;
    };
    const std::string list = "file:///tmp/one%20two\r\nfile:///tmp/%C0%80x\r\n";
    EXPECT_FALSE(backend().dropUriList(top, list));
    ASSERT_TRUE(backend().setAcceptDrops(top, true));
    EXPECT_TRUE(backend().dropUriList(top, list));
    EXPECT_EQ(delivered, (std::vector<std::string>{"/tmp/one two", "/tmp/\xC0\x80x"}));
    // Accepting drops is not enough: a list without a single local path is refused too.
    EXPECT_FALSE(backend().dropUriList(top, "https://example.org/\r\n"));
    ASSERT_TRUE(backend().setAcceptDrops(top, false));
    EXPECT_FALSE(backend().dropUriList(top, list));
}

TEST_F(Frames, StartingGtkLeavesTheLocaleToTheToolkit)
{
    // The environment names a locale (scripts/gtk-tests.sh sets LANG); GTK
    // would have set it, the toolkit sets it itself.
    ASSERT_NE(getenv("LANG"), nullptr);
    // With a null second argument setlocale only asks. A program starts in the "C" locale, so
    // finding it here, after SetUp has started GTK, shows that the start left it alone.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(GtkStart, NoDisplayEndsWithAClearMessage)
{
    // The block runs in a child process, so neither the changed environment nor the exit touches
    // the other tests. With x11 forced and DISPLAY unset, start has to return false, which becomes
    // exit code 1, and the message must appear on standard error.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("GDK_BACKEND", "x11", 1);
            exit(qv::gtk::backend()->start() ? 0 : 1);
        },
        testing::ExitedWithCode(1), "cannot open the display");
}

} // namespace
