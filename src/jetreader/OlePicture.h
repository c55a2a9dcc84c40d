#pragma once

#include <string>

// A picture put into an OLE column through Access's own "insert object" is
// wrapped: Access's object header, an OLE 1.0 embedded-object header, then
// the native data of the server (the JPEG itself, or a packager's record
// around it). The program itself stores the bare JPEG bytes.
//
// Returns the JPEG inside value when value is such a wrapped object, else
// value unchanged (a bare JPEG, or something the caller will refuse).
std::string unwrapOlePicture(const std::string &value);
