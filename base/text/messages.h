#pragma once
// The user interface speaks English or Simplified Chinese. Texts are written in English and
// passed through Translate, which returns the table's Chinese text when the UI language is
// Chinese; texts that are no key of the table pass through unchanged.
#include <windows.h>

struct MessageRow {
    const wchar_t* english;  // the key
    const wchar_t* chinese;
};
constexpr int kMessageCount = 47;
extern const MessageRow MessageTable[kMessageCount];
// Texts only a screen reader speaks: the name of the close cross and the controls' actions
// (searched after MessageTable).
constexpr int kSpokenMessageCount = 5;
extern const MessageRow SpokenMessageTable[kSpokenMessageCount];

// The language code ("en" or "cn") for a UI language identifier.
const char* UiLanguageForLangId(LANGID language);
// The code for the user's default UI language.
const char* ChooseUiLanguage();
// Makes code current; a code outside the list behaves like English (index -1, code "en").
void SetUiLanguage(const char* code);
int UiLanguageIndex();          // 0 English, 1 Chinese, -1 unknown code
const char* UiLanguageCode();   // null until a language is set

// The text itself, or a pointer to the table's Chinese text; never a new string.
const wchar_t* Translate(const wchar_t* text);
