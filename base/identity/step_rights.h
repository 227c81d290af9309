#pragma once
// Which rights each step of the uninstall runs with, one log line per step:
//   Step "<name>" runs with <rights>
// so that a run can be checked against the rule that the elevated rights are used only where
// only administrators can change what the step touches. Under Wine every program runs as one
// account, so these lines are what a test sees of the identities.
#include <windows.h>

enum class StepRights {
    DesktopUser,  // impersonating (or, for a program, started with) the desktop user's token
    Process,      // the process's own, elevated, rights
    NotRun,       // the step was left out: no rights were safe for it
};

// The text of the log line's rights part: "the desktop user's rights" ...
const wchar_t* StepRightsText(StepRights rights);
void NoteStepRights(const wchar_t* step, StepRights rights);
// A step of the desktop user's own: notes the desktop user's rights when the thread acts as
// that user (actingAsUser), else "Step "<name>" not run: no desktop user" (the step is left out:
// the process's own rights are never safe for it). Returns actingAsUser.
bool NoteUserStep(const wchar_t* step, bool actingAsUser);
