#pragma once
// The security a program hands to CreateFile or CreateDirectory, read back for a test: Wine keeps
// no descriptor given at creation, so tests read the one the program builds.
#include <gtest/gtest.h>
#include <windows.h>

// Succeeds with the DACL in *dacl when the attributes are there, are not inherited by child
// processes, and carry a valid descriptor whose DACL is present, not null (a null DACL would let
// everyone do everything) and protected (nothing is inherited from the folder the object is
// created in).
inline testing::AssertionResult ReadProtectedDacl(const SECURITY_ATTRIBUTES* attributes, PACL* dacl)
{
    if (!attributes) return testing::AssertionFailure() << "no security attributes were built";
    if (attributes->bInheritHandle) return testing::AssertionFailure() << "the handle would be inherited";
    PSECURITY_DESCRIPTOR descriptor = attributes->lpSecurityDescriptor;
    if (!IsValidSecurityDescriptor(descriptor)) return testing::AssertionFailure() << "an invalid descriptor";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_DACL_PROTECTED))
        return testing::AssertionFailure() << "the DACL is not protected: entries would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    *dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, dacl, &defaulted) || !present)
        return testing::AssertionFailure() << "no DACL";
    if (!*dacl) return testing::AssertionFailure() << "a null DACL would let everyone do everything";
    return testing::AssertionSuccess();
}
