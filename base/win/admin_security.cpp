/*
 * Builds a security descriptor whose protected list grants full control to SYSTEM and the
 * administrators alone, and checks who owns an open object. The constructor's && chain stops at
 * the first failing call, leaving m_ok false.
 */
#include "base/win/admin_security.h"

#include <cstdlib>

AdministratorsOnlySecurity::AdministratorsOnlySecurity(bool inheritable)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const DWORD inherit = inheritable ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
    // Both entries must fit the 256 bytes that InitializeAcl is told about.
    ACL* acl = reinterpret_cast<ACL*>(m_acl);
    m_ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, m_system.put()) &&
           AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    m_administrators.put()) &&
           InitializeAcl(acl, sizeof m_acl, ACL_REVISION) &&
           AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, m_system.get()) &&
           AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, m_administrators.get()) &&
           InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    // The attributes point into this object, which must outlive their use.
    m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
}

bool IsOwnedByAdministrators(HANDLE object)
{
    DWORD bytes = 0;
    // The sizing call fails by design; bytes only reports the size needed.
    GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, nullptr, 0, &bytes);
    if (bytes == 0) return false;
    UniqueHeap<void> descriptor(malloc(bytes));
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!descriptor || !GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, descriptor.get(), bytes, &bytes) ||
        !GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted) || !owner)
        return false;
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
}
