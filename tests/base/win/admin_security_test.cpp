// The security what the elevated program makes for itself alone is created with (the temporary
// copy's private folder, a log where only administrators may change the folder). Wine keeps no
// descriptor given at creation, so this reads the descriptor itself.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/win/admin_security.h"
#include "tests/support/created_security.h"

namespace {

TEST(AdministratorsOnlySecurity, OnlySystemAndAdministratorsMayDoAnythingAndNothingIsInherited)
{
    for (bool inheritable : {false, true}) {
        SCOPED_TRACE(inheritable ? "a folder's, inherited by what is made in it" : "a file's");
        AdministratorsOnlySecurity security(inheritable);
        PACL dacl = nullptr;
        ASSERT_TRUE(ReadProtectedDacl(security.attributes(), &dacl));
        ASSERT_EQ(dacl->AceCount, 2u);
        bool system = false, administrators = false;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
            EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(ace->Mask, (DWORD)FILE_ALL_ACCESS);
            EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE),
                      inheritable ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0);
            PSID sid = &ace->SidStart;
            system = system || IsWellKnownSid(sid, WinLocalSystemSid);
            administrators = administrators || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
        }
        EXPECT_TRUE(system && administrators);
    }
}

}  // namespace
