/*
 * Holds the English-to-Chinese text tables and the current UI language, and looks texts up for
 * Translate. A language code is chosen from a Windows LANGID, first by exact match and then by the
 * identifier's low ten bits. SetUiLanguage stores the chosen index and code in two globals, and
 * Translate reads them. Index 0 returns the text untouched. Any other index searches the English
 * column of both tables by string content, MessageTable first.
 */
#include "base/text/messages.h"

#include <cstring>

#include "base/text/strings.h"

// Each row pairs an English key with its Chinese text. Keys are compared by content, so a caller's
// text must match unit for unit, punctuation and case included. Rows with a %s keep it in both
// columns, so the Chinese text takes the same arguments.
const MessageRow MessageTable[kMessageCount] = {
    {L"Couldn't create temporary directory", L"无法创建临时目录"},
    {L"Couldn't create the installation directory", L"无法创建安装目录"},
    {L"Couldn't obtain temporary directory", L"无法获得缓存文件夹"},
    {L"Couldn't remove installation directory", L"无法删除安装目录"},
    {L"Couldn't remove the shortcut", L"无法删除快捷方式"},
    {L"Couldn't write %s to disk", L"无法将 %s 写入磁盘"},
    {L"Failed to copy uninstaller to temp directory", L"无法复制卸载程序到缓存目录"},
    {L"Failed to delete uninstaller registry keys", L"删除卸载注册项失败"},
    {L"Failed to write the extended file extension information to the registry", L"无法将文件扩展名信息写入注册表"},
    {L"Failed to write the uninstallation information to the registry", L"无法将卸载信息写入注册表"},
    {L"Select the folder where Lumora should be installed:", L"请选择晴川阅读器的安装文件夹："},
    {L"Some files to be installed are damaged or missing", L"部分待安装的文件已损坏或丢失"},
    {L"Lumora %s Installer", L"晴川阅读器 %s 安装程序"},
    {L"Lumora installation not found.", L"未找到晴川阅读器安装信息"},
    {L"The installer has been corrupted. Please download it again.\nSorry for the inconvenience!",
     L"安装程序已损坏，请重新下载。\n给您带来不便，敬请谅解！"},
    {L"Uninstallation failed", L"卸载失败"},
    {L"Couldn't remove cache directory", L"无法删除缓存目录"},
    {L"Install", L"立即安装"},
    {L"Read and accept", L"阅读并同意"},
    {L"End User Service Protocol", L"用户服务协议"},
    {L"Create Shortcut", L"创建快捷方式"},
    {L"Use Lumora Reader as the default PDF reader", L"将晴川阅读器设为默认PDF阅读器"},
    {L"Successful installation of automatic opening software", L"安装成功后自动打开软件"},
    {L"Option", L"选项"},
    {L"Browse", L"浏览"},
    {L"Installing", L"安装中"},
    {L"Lumora Reader installed successfully!", L"晴川阅读器安装成功！"},
    {L"Use immediately", L"立即使用"},
    {L"Reinstall", L"重新安装"},
    {L"Your valuable advice will make us do better.", L"感谢您的使用，您的宝贵意见会让我们做的更好。"},
    {L"Sorry, we can't meet your needs. We will try our best to do better. We look forward to meeting you again "
     L"next time.",
     L"很抱歉，不能满足您的需求，我们将努力做的更好，期待与您的下次重逢。"},
    {L"Lumora Reader Feedback QQ group: 902817364", L"晴川阅读器反馈QQ群：902817364"},
    {L"Keep cached files", L"保留缓存文件"},
    {L"Use again", L"再用用看"},
    {L"Uninstall", L"直接卸载"},
    {L"Printing error", L"打印出错"},
    {L"Can't copy, paste", L"不能复制、粘贴"},
    {L"Collapse, retreat", L"崩溃、闪退"},
    {L"No function I need", L"没有想要的功能、资源"},
    {L"Find other better readers", L"找到了其他更好用的阅读器"},
    {L"Uninstalling", L"卸载中"},
    {L"Uninstallation completed", L"卸载完成"},
    {L"Version", L"版本"},
    {L"Debug", L"调试"},
    {L"Path error", L"路径错误"},
    {L"Corvella Package", L"Corvella 安装包"},
    {L"Thank you for your support and look forward to our next meeting.", L"感谢您的支持，期待下次相遇。"},
};

const MessageRow SpokenMessageTable[kSpokenMessageCount] = {
    {L"Close", L"关闭"},
    {L"Minimize", L"最小化"},
    {L"Press", L"按下"},
    {L"Check", L"勾选"},
    {L"Uncheck", L"取消勾选"},
};

namespace {

// The language list and its identifiers, index for index.
const char* const kLanguageCodes[] = {"en", "cn"};
// Entry i here and entry i of kLanguageCodes describe the same language, and kLanguageCount must
// match the length of both arrays.
const LANGID kLanguageIds[] = {0x0009, 0x0804};
constexpr int kLanguageCount = 2;

// Written only on the start-up thread, before the worker thread exists.
int g_languageIndex = 0;
// Null means no language has been chosen yet; Translate checks for it to settle on English lazily.
const char* g_languageCode = nullptr;

// Treats two nulls as equal and a single null as different. The pointer test lets a stored table
// pointer match itself without a string compare.
bool SameCode(const char* a, const char* b)
{
    if (a == b) return true;
    if (!a || !b) return false;
    return std::strcmp(a, b) == 0;
}

}  // namespace

// Tries an exact match first, then the identifier masked with 0x3FF. For example, 0x0809 matches
// nothing exactly, but 0x0809 & 0x3FF = 0x0009 matches the first entry and gives "en". Anything
// still unmatched falls back to the first code.
const char* UiLanguageForLangId(LANGID language)
{
    // Traditional-script and other regional Chinese UIs get the Simplified Chinese texts.
    if (language == 0x0404 || language == 0x0C04 || language == 0x1004 || language == 0x1404) language = 0x0804;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kLanguageIds[i] == language) return kLanguageCodes[i];
    }
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kLanguageIds[i] == (language & 0x3FF)) return kLanguageCodes[i];
    }
    return kLanguageCodes[0];
}

const char* ChooseUiLanguage()
{
    return UiLanguageForLangId(GetUserDefaultUILanguage());
}

// The loop keeps the last match, or -1 when nothing matches. An unknown code then records index -1
// but stores the first code, so UiLanguageCode reports "en" while UiLanguageIndex reports -1.
void SetUiLanguage(const char* code)
{
    // Returns early when the code is already current (same content, or both null), leaving both
    // globals as they are.
    if (SameCode(code, g_languageCode)) return;
    int index = -1;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (SameCode(code, kLanguageCodes[i])) index = i;
    }
    g_languageIndex = index;
    g_languageCode = kLanguageCodes[index < 0 ? 0 : index];
}

int UiLanguageIndex()
{
    return g_languageIndex;
}

const char* UiLanguageCode()
{
    return g_languageCode;
}

const wchar_t* Translate(const wchar_t* text)
{
    // Translate may run before any SetUiLanguage call; it then settles on English, and the next
    // call skips this step.
    if (!g_languageCode) SetUiLanguage("en");
    // English needs no lookup, because the table keys are the English texts.
    if (g_languageIndex == 0) return text;
    for (const MessageRow& row : MessageTable) {
        // The first matching key wins. With index -1, or a row without Chinese, the caller's own
        // pointer comes back, not the table's English copy.
        if (WStrEqual(row.english, text)) return g_languageIndex == 1 && row.chinese ? row.chinese : text;
    }
    for (const MessageRow& row : SpokenMessageTable) {
        if (WStrEqual(row.english, text)) return g_languageIndex == 1 && row.chinese ? row.chinese : text;
    }
    return text;
}
