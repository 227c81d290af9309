#pragma once
// GDI+ through its class interface. <gdiplus.h> needs the COM stream types of <objidl.h>
// declared first.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
