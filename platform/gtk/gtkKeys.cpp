/*
 * Translates a GDK key value into one of the program's QV_VK codes. Letters, digits, keypad digits
 * and function keys lie in unbroken runs, so their codes come from the offset within the run;
 * other keys are looked up one by one in a table. The translation keeps no state, and a key found
 * by neither way yields 0.
 */
#include "platform/gtk/gtkKeys.h"

#include <gdk/gdk.h>

#include "platform/window/qvWinTypes.h"

namespace qv::gtk {

namespace {

struct KeyPair {
    unsigned keyval;
    int virtualKey;
};

// Several key values may share one virtual key, as Return and keypad Enter or both Shift keys do,
// so the table cannot be read backwards. The keypad's navigation values stand here because GDK
// reports them in place of the keypad digits while Num Lock is off.
const KeyPair namedKeys[] = {
    {GDK_KEY_Return, QV_VK_RETURN},       {GDK_KEY_KP_Enter, QV_VK_RETURN},     {GDK_KEY_ISO_Enter, QV_VK_RETURN},
    {GDK_KEY_Escape, QV_VK_ESCAPE},       {GDK_KEY_Tab, QV_VK_TAB},             {GDK_KEY_ISO_Left_Tab, QV_VK_TAB},
    {GDK_KEY_KP_Tab, QV_VK_TAB},          {GDK_KEY_BackSpace, QV_VK_BACK},      {GDK_KEY_space, QV_VK_SPACE},
    {GDK_KEY_KP_Space, QV_VK_SPACE},      {GDK_KEY_Delete, QV_VK_DELETE},       {GDK_KEY_KP_Delete, QV_VK_DELETE},
    {GDK_KEY_Insert, QV_VK_INSERT},       {GDK_KEY_KP_Insert, QV_VK_INSERT},    {GDK_KEY_Home, QV_VK_HOME},
    {GDK_KEY_KP_Home, QV_VK_HOME},        {GDK_KEY_End, QV_VK_END},             {GDK_KEY_KP_End, QV_VK_END},
    {GDK_KEY_Page_Up, QV_VK_PRIOR},       {GDK_KEY_KP_Page_Up, QV_VK_PRIOR},    {GDK_KEY_Page_Down, QV_VK_NEXT},
    {GDK_KEY_KP_Page_Down, QV_VK_NEXT},   {GDK_KEY_Left, QV_VK_LEFT},           {GDK_KEY_KP_Left, QV_VK_LEFT},
    {GDK_KEY_Up, QV_VK_UP},               {GDK_KEY_KP_Up, QV_VK_UP},            {GDK_KEY_Right, QV_VK_RIGHT},
    {GDK_KEY_KP_Right, QV_VK_RIGHT},      {GDK_KEY_Down, QV_VK_DOWN},           {GDK_KEY_KP_Down, QV_VK_DOWN},
    {GDK_KEY_Shift_L, QV_VK_SHIFT},       {GDK_KEY_Shift_R, QV_VK_SHIFT},       {GDK_KEY_Control_L, QV_VK_CONTROL},
    {GDK_KEY_Control_R, QV_VK_CONTROL},   {GDK_KEY_Alt_L, QV_VK_MENU},          {GDK_KEY_Alt_R, QV_VK_MENU},
    {GDK_KEY_Meta_L, QV_VK_MENU},         {GDK_KEY_Meta_R, QV_VK_MENU},         {GDK_KEY_Pause, QV_VK_PAUSE},
    {GDK_KEY_Caps_Lock, QV_VK_CAPITAL},   {GDK_KEY_Num_Lock, QV_VK_NUMLOCK},    {GDK_KEY_Scroll_Lock, QV_VK_SCROLL},
    {GDK_KEY_Print, QV_VK_SNAPSHOT},      {GDK_KEY_Menu, QV_VK_APPS},           {GDK_KEY_Help, QV_VK_HELP},
    {GDK_KEY_Clear, QV_VK_CLEAR},         {GDK_KEY_KP_Begin, QV_VK_CLEAR},      {GDK_KEY_Select, QV_VK_SELECT},
    {GDK_KEY_Execute, QV_VK_EXECUTE},     {GDK_KEY_Cancel, QV_VK_CANCEL},       {GDK_KEY_KP_Multiply, QV_VK_MULTIPLY},
    {GDK_KEY_KP_Add, QV_VK_ADD},          {GDK_KEY_KP_Separator, QV_VK_SEPARATOR}, {GDK_KEY_KP_Subtract, QV_VK_SUBTRACT},
    {GDK_KEY_KP_Decimal, QV_VK_DECIMAL},  {GDK_KEY_KP_Divide, QV_VK_DIVIDE},    {GDK_KEY_minus, QV_VK_OEM_MINUS},
    {GDK_KEY_period, QV_VK_OEM_PERIOD},
};

} // namespace

int virtualKeyOf(unsigned keyval)
{
    // Folding to upper case makes Shift and Caps Lock irrelevant for letters: both "b" and "B" end
    // as QV_VK_A + 1. The other tests use the unfolded value.
    const unsigned upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return QV_VK_A + static_cast<int>(upper - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return QV_VK_0 + static_cast<int>(keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return QV_VK_NUMPAD0 + static_cast<int>(keyval - GDK_KEY_KP_0);
    // This needs the QV_VK_F codes to be as consecutive as GDK's: F5 is offset 4 and gives
    // QV_VK_F1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return QV_VK_F1 + static_cast<int>(keyval - GDK_KEY_F1);
    for (const KeyPair &pair : namedKeys) {
        if (pair.keyval == keyval) return pair.virtualKey;
    }
    return 0;
}

} // namespace qv::gtk
