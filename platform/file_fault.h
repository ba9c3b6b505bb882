// file_fault.h -- the file device's test seam, shared by its POSIX and Windows versions
#pragma once

// The error a test asked this call of `operation` (FILE_OP_*) to fail with, else 0.
int File_injected(int operation);
