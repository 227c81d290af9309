// The security what the elevated program makes for itself alone is created with (the temporary
// copy's private folder, a log where only administrators may change the folder). Wine keeps no
// descriptor given at creation, so this reads the descriptor itself.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/admin_security.h"

namespace {

// Runs the same checks on both forms, which should differ only in the inheritance flags each entry
// carries, so a fault in either one is reported under its own trace label.
TEST(AdministratorsOnlySecurity, OnlySystemAndAdministratorsMayDoAnythingAndNothingIsInherited)
{
    for (bool inheritable : {false, true}) {
        SCOPED_TRACE(inheritable ? "a folder's, inherited by what is made in it" : "a file's");
        AdministratorsOnlySecurity security(inheritable);
        ASSERT_NE(security.attributes(), nullptr);
        EXPECT_FALSE(security.attributes()->bInheritHandle);
        PSECURITY_DESCRIPTOR descriptor = security.attributes()->lpSecurityDescriptor;
        ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
        // SE_DACL_PROTECTED in the control bits keeps the parent folder's inheritable entries out
        // of the list.
        EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing may be inherited from the folder it is made in";
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
        ASSERT_TRUE(present);
        ASSERT_NE(dacl, nullptr) << "a null DACL would let everyone do everything";
        // Exactly two entries, and the loop must find one for LocalSystem and one for
        // Administrators, so no third account can hold any access.
        ASSERT_EQ(dacl->AceCount, 2u);
        bool system = false, administrators = false;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
            EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(ace->Mask, (DWORD)FILE_ALL_ACCESS);
            // Of the three inheritance flags, the folder form must carry object and container
            // inherit but not inherit-only, so each entry also applies to the folder itself; the
            // file form carries none.
            EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE),
                      inheritable ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0);
            // SidStart is the first field of the SID stored inline after the mask, so its address
            // is the SID itself.
            PSID sid = &ace->SidStart;
            system = system || IsWellKnownSid(sid, WinLocalSystemSid);
            administrators = administrators || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
        }
        EXPECT_TRUE(system && administrators);
    }
}

}  // namespace
