#include "toolkit/core/qvLanguage.h"
#include "toolkit/example/demoPages.h"

// The demo's own texts. Each key is the English text itself, so the English
// table only says that the demo speaks English; the Japanese one is UTF-8 and
// registered for a UTF-8 locale, from which the toolkit converts it to the
// running locale's encoding.
namespace {

const qvStringTableRec englishTexts[] = {
    {nullptr, nullptr},
};

const qvStringTableRec japaneseTexts[] = {
    {"&File", "ファイル(&F)"},
    {"&Open", "開く(&O)"},
    {"Opens a file", "ファイルを開きます"},
    {"&Quit", "終了(&Q)"},
    {"Ends the demo", "デモを終了します"},
    {"&Options", "オプション(&O)"},
    {"&Loop", "ループ(&L)"},
    {"Plays in a loop", "ループ再生します"},
    {"&Speed", "速度(&S)"},
    {"&Slow", "遅く(&S)"},
    {"&Normal", "標準(&N)"},
    {"&Fast", "速く(&F)"},
    {"Playback speed", "再生速度"},
    {"&Help", "ヘルプ(&H)"},
    {"&About", "このデモについて(&A)"},
    {"About the demo", "このデモについて"},
    {"Cu&t", "切り取り(&T)"},
    {"Cuts", "切り取ります"},
    {"&Copy", "コピー(&C)"},
    {"Copies", "コピーします"},
    {"&Paste", "貼り付け(&P)"},
    {"Pastes", "貼り付けます"},
    {"New page", "新しいページ"},
    {"Open a file", "ファイルを開く"},
    {"Loop playback", "ループ再生"},
    {"Stop", "停止"},
    {"Menus", "メニュー"},
    {"About", "情報"},
    {"Right-click here for a menu", "ここを右クリックするとメニューが出ます"},
    {"Save", "保存"},
    {"Menus, tool bar, status bar and tabs", "メニュー、ツールバー、ステータスバー、タブ"},
    {nullptr, nullptr},
};

} // namespace

void demoRegisterTexts(void)
{
    qvAddUserLocaleTable("C", englishTexts);
    qvAddUserLocaleTable("ja_JP.UTF-8", japaneseTexts);
}
