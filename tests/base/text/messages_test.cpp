/*
 * Checks the message table that pairs English keys with Chinese texts, together with the UI
 * language switch that decides whether Translate uses it. kShownRows and kInstallerRows together
 * name every row index with its expected key, and the shown rows also give their Chinese text.
 * Tests choose a language with SetUiLanguage and then check that Translate looks keys up by
 * content, both in the table and in a separate list of spoken texts. When the language is not
 * Chinese or the text is not a key, Translate returns its argument pointer unchanged. The fixture
 * switches back to English after each test, and a death test checks the state a fresh process
 * starts with.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/text/messages.h"

namespace {

// The rows the uninstaller shows, with their fixed Chinese texts.
struct ShownRow {
    // Index into MessageTable; each row index appears in exactly one of the two tables here.
    int row;
    const wchar_t* english;
    const wchar_t* chinese;
};
// Rows listed by index, 24 in all; the indices missing here are exactly those in kInstallerRows.
const ShownRow kShownRows[] = {
    {0, L"Couldn't create temporary directory", L"无法创建临时目录"},
    {2, L"Couldn't obtain temporary directory", L"无法获得缓存文件夹"},
    {3, L"Couldn't remove installation directory", L"无法删除安装目录"},
    {4, L"Couldn't remove the shortcut", L"无法删除快捷方式"},
    {6, L"Failed to copy uninstaller to temp directory", L"无法复制卸载程序到缓存目录"},
    {7, L"Failed to delete uninstaller registry keys", L"删除卸载注册项失败"},
    {13, L"Lumora installation not found.", L"未找到晴川阅读器安装信息"},
    {15, L"Uninstallation failed", L"卸载失败"},
    {16, L"Couldn't remove cache directory", L"无法删除缓存目录"},
    {29, L"Your valuable advice will make us do better.", L"感谢您的使用，您的宝贵意见会让我们做的更好。"},
    {30,
     L"Sorry, we can't meet your needs. We will try our best to do better. We look forward to meeting you again "
     L"next time.",
     L"很抱歉，不能满足您的需求，我们将努力做的更好，期待与您的下次重逢。"},
    {31, L"Lumora Reader Feedback QQ group: 902817364", L"晴川阅读器反馈QQ群：902817364"},
    {32, L"Keep cached files", L"保留缓存文件"},
    {33, L"Use again", L"再用用看"},
    {34, L"Uninstall", L"直接卸载"},
    {35, L"Printing error", L"打印出错"},
    {36, L"Can't copy, paste", L"不能复制、粘贴"},
    {37, L"Collapse, retreat", L"崩溃、闪退"},
    {38, L"No function I need", L"没有想要的功能、资源"},
    {39, L"Find other better readers", L"找到了其他更好用的阅读器"},
    {40, L"Uninstalling", L"卸载中"},
    {41, L"Uninstallation completed", L"卸载完成"},
    {42, L"Version", L"版本"},
    {46, L"Thank you for your support and look forward to our next meeting.", L"感谢您的支持，期待下次相遇。"},
};

// The rows kept for the installer: keys only.
struct KeyRow {
    int row;
    const wchar_t* english;
};
// The 23 remaining rows; only their English key is compared here, while their Chinese text is
// covered by the general loop in the first test.
const KeyRow kInstallerRows[] = {
    {1, L"Couldn't create the installation directory"},
    {5, L"Couldn't write %s to disk"},
    {8, L"Failed to write the extended file extension information to the registry"},
    {9, L"Failed to write the uninstallation information to the registry"},
    {10, L"Select the folder where Lumora should be installed:"},
    {11, L"Some files to be installed are damaged or missing"},
    {12, L"Lumora %s Installer"},
    {14, L"The installer has been corrupted. Please download it again.\nSorry for the inconvenience!"},
    {17, L"Install"},
    {18, L"Read and accept"},
    {19, L"End User Service Protocol"},
    {20, L"Create Shortcut"},
    {21, L"Use Lumora Reader as the default PDF reader"},
    {22, L"Successful installation of automatic opening software"},
    {23, L"Option"},
    {24, L"Browse"},
    {25, L"Installing"},
    {26, L"Lumora Reader installed successfully!"},
    {27, L"Use immediately"},
    {28, L"Reinstall"},
    {43, L"Debug"},
    {44, L"Path error"},
    {45, L"Corvella Package"},
};

class Messages : public testing::Test {
protected:
    // Restores English so a test that switches to Chinese cannot change the outcome of the test
    // that follows.
    void TearDown() override { SetUiLanguage("en"); }
};

TEST_F(Messages, TableHoldsEveryRowInOrderWithAChineseText)
{
    // A change in the row count breaks the build here, before the per-row checks run.
    static_assert(kMessageCount == 47, "47 rows");
    for (const ShownRow& r : kShownRows) {
        SCOPED_TRACE(r.row);
        EXPECT_STREQ(MessageTable[r.row].english, r.english);
        EXPECT_STREQ(MessageTable[r.row].chinese, r.chinese);
    }
    for (const KeyRow& r : kInstallerRows) {
        SCOPED_TRACE(r.row);
        EXPECT_STREQ(MessageTable[r.row].english, r.english);
    }
    // With distinct indices in both tables, 24 + 23 = 47 means each row is named exactly once.
    EXPECT_EQ(std::size(kShownRows) + std::size(kInstallerRows), 47u);

    // Collects every English key so a key repeated in any two rows fails the insert.
    std::set<std::wstring> keys;
    for (const MessageRow& row : MessageTable) {
        ASSERT_NE(row.english, nullptr);
        ASSERT_NE(row.chinese, nullptr);
        SCOPED_TRACE(testing::Message() << row.english);
        EXPECT_GT(wcslen(row.chinese), 0u);
        // A Chinese text equal to its key would mean the row is effectively untranslated.
        EXPECT_STRNE(row.chinese, row.english);
        EXPECT_TRUE(keys.insert(row.english).second) << "duplicate key";
        // A format key keeps its conversions in the translation.
        EXPECT_EQ(std::wstring(row.english).find(L"%s") != std::wstring::npos,
                  std::wstring(row.chinese).find(L"%s") != std::wstring::npos);
    }
}

// Only the five full Chinese LANGIDs with sublanguages 1 to 5 map to cn; the neutral 0x0004,
// 0x7C04, other languages, 0 and 0xFFFF all map to en.
TEST_F(Messages, ChineseUiLanguagesAreExactlyPrcTaiwanHongKongSingaporeMacao)
{
    struct Case {
        LANGID language;
        const char* code;
    } const cases[] = {
        {0x0409, "en"}, {0x0809, "en"}, {0x0C09, "en"}, {0x0009, "en"}, {0x0804, "cn"}, {0x0404, "cn"},
        {0x0C04, "cn"}, {0x1004, "cn"}, {0x1404, "cn"}, {0x0004, "en"}, {0x7C04, "en"}, {0x0411, "en"},
        {0x0407, "en"}, {0x0000, "en"}, {0xFFFF, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.language);
        EXPECT_STREQ(UiLanguageForLangId(c.language), c.code);
    }
    // ChooseUiLanguage must agree with the mapping applied to the user's default UI language,
    // whatever that is on the test machine.
    const char* chosen = ChooseUiLanguage();
    EXPECT_STREQ(chosen, UiLanguageForLangId(GetUserDefaultUILanguage()));
}

TEST_F(Messages, TranslateInChineseReturnsTheTablesTextOtherwiseTheTextItself)
{
    SetUiLanguage("cn");
    // Index 1 selects the Chinese column of a row; English uses index 0.
    EXPECT_EQ(UiLanguageIndex(), 1);
    EXPECT_STREQ(UiLanguageCode(), "cn");
    for (const ShownRow& r : kShownRows) {
        SCOPED_TRACE(r.row);
        // Keys are compared by content, not by pointer.
        std::wstring copy = r.english;
        EXPECT_EQ(Translate(copy.c_str()), MessageTable[r.row].chinese);
    }
    // A case change, a trailing space, the empty string and texts outside the table are not keys,
    // so the same pointer comes back.
    const wchar_t* notKeys[] = {L"uninstall", L"Uninstall ", L"", L"Microsoft YaHei", L"Orvandis %s Uninstaller"};
    for (const wchar_t* text : notKeys) EXPECT_EQ(Translate(text), text);
    EXPECT_EQ(Translate(nullptr), nullptr);
}

// What a screen reader speaks besides the page: the cross's name and the controls' actions, in
// both languages; the shown table keeps its rows.
TEST_F(Messages, SpokenTextsAreTranslatedAfterTheShownTable)
{
    // The spoken texts live outside MessageTable, and their count must match kSpokenMessageCount.
    const MessageRow expected[] = {
        {L"Close", L"关闭"}, {L"Minimize", L"最小化"}, {L"Press", L"按下"}, {L"Check", L"勾选"}, {L"Uncheck", L"取消勾选"},
    };
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kSpokenMessageCount));
    for (const MessageRow& row : expected) {
        SCOPED_TRACE(testing::Message() << row.english);
        SetUiLanguage("en");
        std::wstring copy = row.english;
        // In English the very pointer passed in is returned, not the list's own copy of the key.
        EXPECT_EQ(Translate(copy.c_str()), copy.c_str());
        SetUiLanguage("cn");
        EXPECT_STREQ(Translate(copy.c_str()), row.chinese);
        // No spoken key may repeat a key of the shown table.
        for (const MessageRow& shown : MessageTable) EXPECT_STRNE(shown.english, row.english) << "no duplicate key";
    }
}

TEST_F(Messages, EnglishAndUnknownLanguagesLeaveTextsAlone)
{
    SetUiLanguage("en");
    EXPECT_EQ(UiLanguageIndex(), 0);
    const wchar_t* key = L"Uninstall";
    EXPECT_EQ(Translate(key), key);

    // An unknown code leaves the index at -1 while the reported code is still en, and texts pass
    // through unchanged.
    SetUiLanguage("fr");
    EXPECT_EQ(UiLanguageIndex(), -1);
    EXPECT_STREQ(UiLanguageCode(), "en");
    EXPECT_EQ(Translate(key), key);

    SetUiLanguage(nullptr);
    EXPECT_EQ(UiLanguageIndex(), -1);
    EXPECT_STREQ(UiLanguageCode(), "en");
    EXPECT_EQ(Translate(key), key);

    // Switching back to Chinese still works after an unknown or null language.
    SetUiLanguage("cn");
    EXPECT_STREQ(Translate(key), L"直接卸载");
}

// The process starts without a language: the first translation settles on English. A death
// test runs in a fresh process, so the start-up state is really the first one.
using MessagesStartDeathTest = testing::Test;

TEST_F(MessagesStartDeathTest, FirstTranslateSetsEnglish)
{
    // Each check is folded into the exit code, because the parent sees only how the child process
    // ended.
    EXPECT_EXIT(
        {
            bool unset = UiLanguageCode() == nullptr && UiLanguageIndex() == 0;
            const wchar_t* key = L"Uninstall";
            bool same = Translate(key) == key;
            bool english = UiLanguageCode() && std::strcmp(UiLanguageCode(), "en") == 0 && UiLanguageIndex() == 0;
            std::exit(unset && same && english ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
