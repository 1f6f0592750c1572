#pragma once
// The DOS file layer in one include: the path text (dos_path.h), the
// operating system seam (file_system.h) and the DOS services over it
// (dos_services.h).
#include "file_services/dos_path.h"
#include "file_services/dos_services.h"
#include "file_services/file_system.h"
