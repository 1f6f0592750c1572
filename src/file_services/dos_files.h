#pragma once
// The DOS file layer in one include: the path text (dos_path.h), the
// operating system seam (file_system.h) and the DOS services over it
// (dos_services.h).
#include "platform/dos_path.h"
#include "platform/dos_services.h"
#include "platform/file_system.h"
