/*
 * Sends clicks, wheel steps and keys to a frame with four button controls and checks the messages
 * the window layer makes of them. Simulated events travel through the X server, so a test sends
 * them, runs the main context until the expected message has come or the display has settled, and
 * only then reads the record. Two steps skip that trip: smooth scroll events are handed straight
 * to GTK, and an input method's commit is emitted as a signal. One test takes its messages with
 * getMessage and dispatch instead of the fixture's pump.
 */
#include "tests/gtk/gtkFixture.h"

// Real input, injected through the X server by GDK's test functions, arrives
// as the window layer's messages.
namespace {

class Input : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        top_ = frame(320, 200);
        push_ = control(top_, QV_WIN_PUSH_BUTTON, 11, 10, 10, 88, 19, "Push");
        check_ = control(top_, QV_WIN_CHECK_BOX, 12, 10, 40, 120, 19, "Check");
        radio_ = control(top_, QV_WIN_RADIO_BUTTON, 13, 10, 70, 120, 19, "Radio");
        toggle_ = control(top_, QV_WIN_TOGGLE_BUTTON, 14, 10, 100, 88, 19, "Toggle");
        ASSERT_TRUE(showAndWait(top_));
        // Fetched after the frame is shown, since a widget has no GdkWindow before it is realized.
        // Pointer positions in these tests are relative to this window.
        client_ = gtk_widget_get_window(backend().record(top_)->client);
    }

    // A left click at the middle of a control, through the X server.
    void click(qvWinHandle control)
    {
        // The controls are direct children of the frame, so their record's position already fits
        // client_ without translation. The push button at 10, 10, sized 88 by 19, is clicked at
        // 54, 19.
        const Window *w = backend().record(control);
        const int x = w->x + w->width / 2, y = w->y + w->height / 2;
        ASSERT_TRUE(gdk_test_simulate_button(client_, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
        // An X event carries the button state from just before it, so the release still has button
        // 1 down.
        ASSERT_TRUE(gdk_test_simulate_button(client_, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    }

    // The focus decides which control hears the key. GDK moves the pointer to the given point, and
    // 150, 150 lies clear of the four buttons.
    void key(unsigned keyval, GdkEventType type)
    {
        ASSERT_TRUE(gdk_test_simulate_key(gtk_widget_get_window(backend().widget(top_)), 150, 150, keyval,
                                          static_cast<GdkModifierType>(0), type));
    }

    // Looks only at the sender in p2 and accepts any notification code; a test that cares about
    // the code checks p1 itself.
    bool commandFrom(qvWinHandle control)
    {
        for (const Received &r : messagesOf(QV_WM_COMMAND, top_)) {
            if (static_cast<qvWinHandle>(r.p2) == control) return true;
        }
        return false;
    }

    using Window = qv::gtk::Window;
    qvWinHandle top_ = 0, push_ = 0, check_ = 0, radio_ = 0, toggle_ = 0;
    GdkWindow *client_ = nullptr;
};

TEST_F(Input, ClicksReachButtonsWithTheirIdsAndStates)
{
    const struct {
        qvWinHandle control;
        intptr_t id;
        bool checkedAfter;
    } cases[] = {
        {push_, 11, false},
        {check_, 12, true},   // a check box changes itself
        {radio_, 13, false},  // a radio button only reports
        {toggle_, 14, true},
    };
    for (const auto &c : cases) {
        const qvWinHandle control = c.control;
        SCOPED_TRACE(c.id);
        // Cleared for each case, so that the first command and the total of one below belong to
        // this click alone.
        received().clear();
        click(control);
        ASSERT_TRUE(pumpUntil([&] { return commandFrom(control); }));
        const Received command = messagesOf(QV_WM_COMMAND, top_).front();
        EXPECT_EQ(qvWinLow(command.p1), c.id);
        EXPECT_EQ(qvWinHigh(command.p1), QV_BN_CLICKED);
        // No window is named, so commands sent to any window count: one click must make just one.
        EXPECT_EQ(messagesOf(QV_WM_COMMAND).size(), 1u);
        EXPECT_EQ(backend().getCheck(control), c.checkedAfter);
    }
    // The toolkit's group logic checks the radio button; a second click
    // reports again and leaves it checked.
    backend().setCheck(radio_, true);
    // The record still holds the toggle button's command from the last case, so only a command
    // from the radio button itself, caused by setCheck, would fail here.
    EXPECT_TRUE(messagesOf(QV_WM_COMMAND).empty() || !commandFrom(radio_));
    received().clear();
    click(radio_);
    ASSERT_TRUE(pumpUntil([&] { return commandFrom(radio_); }));
    EXPECT_TRUE(backend().getCheck(radio_));
    // A disabled button hears nothing.
    backend().enable(push_, false);
    received().clear();
    click(push_);
    // There is no message to wait for, so the display has to handle the click before its absence
    // means anything.
    settle();
    EXPECT_FALSE(commandFrom(push_));
}

TEST_F(Input, PointerButtonsAndMotionInClientCoordinates)
{
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    ASSERT_TRUE(gdk_test_simulate_button(client_, 210, 160, 3, GDK_SHIFT_MASK, GDK_BUTTON_PRESS));
    // The events arrive in the order they were sent, so once the right press is recorded the left
    // press and release are as well.
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_RBUTTONDOWN, top_).empty(); }));
    const std::vector<Received> down = messagesOf(QV_WM_LBUTTONDOWN, top_);
    const std::vector<Received> up = messagesOf(QV_WM_LBUTTONUP, top_);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    // p1 tells the state after the event, the reverse of the X state passed in above: the left
    // button is set on its press and gone on its release. p2 packs x into the low half and y into
    // the high half.
    EXPECT_EQ(down[0].p1, QV_MK_LBUTTON);
    EXPECT_EQ(qvWinLow(down[0].p2), 200);
    EXPECT_EQ(qvWinHigh(down[0].p2), 150);
    EXPECT_EQ(up[0].p1, 0);
    const Received right = messagesOf(QV_WM_RBUTTONDOWN, top_).front();
    EXPECT_EQ(right.p1, QV_MK_RBUTTON | QV_MK_SHIFT);
    EXPECT_EQ(qvWinLow(right.p2), 210);
    EXPECT_EQ(qvWinHigh(right.p2), 160);
    // Lets go of the button, which would otherwise stay held down on the X server for the tests
    // that follow.
    ASSERT_TRUE(gdk_test_simulate_button(client_, 210, 160, 3, GDK_BUTTON3_MASK, GDK_BUTTON_RELEASE));
    settle();
}

TEST_F(Input, WheelNotchesAre120)
{
    // Buttons 4 and 5 of the X pointer are the wheel's notches.
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 4, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 4, static_cast<GdkModifierType>(0), GDK_BUTTON_RELEASE));
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 5, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(client_, 200, 150, 5, static_cast<GdkModifierType>(0), GDK_BUTTON_RELEASE));
    ASSERT_TRUE(pumpUntil([&] { return messagesOf(QV_WM_MOUSEWHEEL, top_).size() >= 2; }));
    const std::vector<Received> wheel = messagesOf(QV_WM_MOUSEWHEEL, top_);
    EXPECT_EQ(qvWinHigh(wheel[0].p1), 120);
    EXPECT_EQ(qvWinHigh(wheel[1].p1), -120);
    EXPECT_TRUE(messagesOf(QV_WM_LBUTTONDOWN).empty());

    // Smooth deltas are summed: two half notches make one.
    received().clear();
    GdkDevice *pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // Three half notches make 1.5: the second completes a notch and sends the one message, and the
    // third leaves a half over that sends nothing. GTK's delta is positive towards the user and
    // the message's is negative, hence -120.
    for (int i = 0; i < 3; i++) {
        GdkEvent *event = gdk_event_new(GDK_SCROLL);
        // gdk_event_free drops a reference to the event's window, so the event is given one of its
        // own.
        event->scroll.window = GDK_WINDOW(g_object_ref(client_));
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_y = 0.5; // towards the user
        event->scroll.x = 100;
        event->scroll.y = 100;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    settle();
    ASSERT_EQ(messagesOf(QV_WM_MOUSEWHEEL, top_).size(), 1u);
    EXPECT_EQ(qvWinHigh(messagesOf(QV_WM_MOUSEWHEEL, top_)[0].p1), -120);
}

TEST_F(Input, KeysArriveAsVirtualKeysAndTypedCharacters)
{
    // No control has the focus: keys and text go to the frame.
    gtk_window_set_focus(GTK_WINDOW(backend().widget(top_)), nullptr);
    key(GDK_KEY_a, GDK_KEY_PRESS);
    key(GDK_KEY_a, GDK_KEY_RELEASE);
    key(GDK_KEY_Escape, GDK_KEY_PRESS);
    key(GDK_KEY_Escape, GDK_KEY_RELEASE);
    key(GDK_KEY_Return, GDK_KEY_PRESS);
    key(GDK_KEY_Return, GDK_KEY_RELEASE);
    ASSERT_TRUE(pumpUntil([&] { return messagesOf(QV_WM_KEYUP, top_).size() >= 3; }));
    const std::vector<Received> down = messagesOf(QV_WM_KEYDOWN, top_);
    const std::vector<Received> up = messagesOf(QV_WM_KEYUP, top_);
    ASSERT_EQ(down.size(), 3u);
    // Key messages carry a letter as its capital, even without Shift; the typed character in
    // QV_WM_CHAR keeps its case.
    EXPECT_EQ(down[0].p1, 'A');
    EXPECT_EQ(down[1].p1, QV_VK_ESCAPE);
    EXPECT_EQ(down[2].p1, QV_VK_RETURN);
    EXPECT_EQ(up[0].p1, 'A');
    const std::vector<Received> typed = messagesOf(QV_WM_CHAR, top_);
    // Whether Escape and Return give characters too is left open; only the first one is compared.
    ASSERT_GE(typed.size(), 1u);
    EXPECT_EQ(typed[0].p1, 'a');

    // An input method's commit: one message per character, its UTF-8 bytes
    // lowest first.
    received().clear();
    g_signal_emit_by_name(backend().record(top_)->im, "commit", "\xE3\x81\x82x");
    settle();
    const std::vector<Received> composed = messagesOf(QV_WM_IME_CHAR, top_);
    ASSERT_EQ(composed.size(), 1u);
    // E3 81 82 is a single character in UTF-8. With the first byte lowest, 0xE3 | 0x81 << 8 | 0x82
    // << 16 gives 0x8281E3. The plain x of the same commit arrives as a QV_WM_CHAR instead.
    EXPECT_EQ(composed[0].p1, 0x8281E3);
    ASSERT_EQ(messagesOf(QV_WM_CHAR, top_).size(), 1u);
    EXPECT_EQ(messagesOf(QV_WM_CHAR, top_)[0].p1, 'x');
}

TEST_F(Input, KeysComeThroughTheMessageLoopBeforeTheyAreDispatched)
{
    // The toolkit sees input in its loop first: Return and Escape go to the
    // default and cancel buttons there, and GTK leaves them alone.
    gtk_window_set_focus(GTK_WINDOW(backend().widget(top_)), nullptr);
    key(GDK_KEY_Return, GDK_KEY_PRESS);
    key(GDK_KEY_Return, GDK_KEY_RELEASE);
    // Nothing must wait for ever: a wake every 100 ms ends an empty wait.
    const guint waker = g_timeout_add(100, [](gpointer) -> gboolean {
        backend().wake();
        return G_SOURCE_CONTINUE;
    }, nullptr);
    std::vector<qvWinMessage> taken;
    // The key-down is noted when getMessage returns it, before dispatch passes it on. Other
    // messages are dispatched along the way, and a failure recorded meanwhile ends the loop.
    while (taken.empty() && !HasFailure()) {
        qvWinMessage message;
        ASSERT_TRUE(backend().getMessage(&message));
        if (message.message == QV_WM_KEYDOWN) taken.push_back(message);
        backend().dispatch(message);
    }
    // The timer keeps itself going by returning G_SOURCE_CONTINUE, so it has to be removed by its
    // id.
    g_source_remove(waker);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].window, top_);
    EXPECT_EQ(taken[0].p1, QV_VK_RETURN);
    EXPECT_EQ(backend().activeWindow(), top_);
    EXPECT_TRUE(messagesOf(QV_WM_COMMAND).empty());
}

TEST_F(Input, F1AsksForHelpAndFocusedButtonsHearTheirKeys)
{
    backend().setFocus(check_);
    GtkWidget *checkWidget = backend().widget(check_);
    // The key goes to whatever has the focus when it arrives, so the check box must really hold it
    // before F1 is sent.
    ASSERT_TRUE(pumpUntil([&] { return gtk_window_get_focus(GTK_WINDOW(backend().widget(top_))) == checkWidget; }));
    key(GDK_KEY_F1, GDK_KEY_PRESS);
    key(GDK_KEY_F1, GDK_KEY_RELEASE);
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_HELP, top_).empty(); }));
    const Received help = messagesOf(QV_WM_HELP, top_).front();
    // F1 leaves two traces: a help message at the frame, whose p2 names the focused control, and
    // an ordinary key-down at the check box itself.
    EXPECT_EQ(help.p1, QV_HELPINFO_WINDOW);
    EXPECT_EQ(static_cast<qvWinHandle>(help.p2), check_);
    ASSERT_FALSE(messagesOf(QV_WM_KEYDOWN, check_).empty());
    EXPECT_EQ(messagesOf(QV_WM_KEYDOWN, check_).front().p1, QV_VK_F1);
    // Space presses the focused check box, as on any desktop.
    key(GDK_KEY_space, GDK_KEY_PRESS);
    key(GDK_KEY_space, GDK_KEY_RELEASE);
    ASSERT_TRUE(pumpUntil([&] { return commandFrom(check_); }));
    EXPECT_TRUE(backend().getCheck(check_));
}

} // namespace
