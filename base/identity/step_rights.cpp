/*
 * Turns a step's rights into log text and writes it through DebugLog. NoteUserStep writes either
 * the desktop-user line or a not-run line.
 */
#include "base/identity/step_rights.h"

#include "base/log/debug_log.h"

const wchar_t* StepRightsText(StepRights rights)
{
    switch (rights) {
    case StepRights::DesktopUser: return L"the desktop user's rights";
    case StepRights::Process: return L"the process's own rights";
    case StepRights::NotRun: return L"no rights: it is left out";
    }
    // Reached only for a value outside the three enumerators.
    return L"unknown rights";
}

void NoteStepRights(const wchar_t* step, StepRights rights)
{
    DebugLog(L"Step \"%s\" runs with %s", step, StepRightsText(rights));
}

bool NoteUserStep(const wchar_t* step, bool actingAsUser)
{
    if (actingAsUser)
        NoteStepRights(step, StepRights::DesktopUser);
    else
        DebugLog(L"Step \"%s\" not run: no desktop user", step);
    return actingAsUser;
}
