// A client plug-in for the tests, shaped by compile definitions:
//   PLUGIN_VERSION  the text of GetForVersion ("21", "22", "23")
//   PLUGIN_KIND     the text of PlugStyler ("1", "2", "4")
//   PLUGIN_PICTURE  1: MenuBitMap gives a PNG, 2: a BMP; absent: no MenuBitMap
//   WITHOUT_<export> leaves that export out.
// Every call is appended as one line to the file named by the environment
// variable BRENVIK_TEST_PLUGIN_LOG: the library's file name, the export, and
// its arguments. Copies of one library log under their own file names.
#include "client/PluginInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

int g_marker; // an object of this library, to find its file

std::string fileName()
{
    Dl_info info{};
    if (dladdr(&g_marker, &info) == 0 || info.dli_fname == nullptr) {
        return "?";
    }
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash == nullptr ? info.dli_fname : slash + 1;
}

void record(const std::string& line)
{
    const char* path = std::getenv("BRENVIK_TEST_PLUGIN_LOG");
    if (path == nullptr) {
        return;
    }
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s\n", fileName().c_str(), line.c_str());
        std::fclose(file);
    }
}

[[maybe_unused]] std::string pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Not std::to_string: its digit table would keep the library from ever being
// unloaded (a unique symbol), and the tests check that Client unloads it.
std::string number(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

std::string g_result; // the last text handed to Client

const char* result(const std::string& text)
{
    g_result = text;
    return g_result.c_str();
}

} // namespace

#ifndef WITHOUT_GetForVersion
const char* GetForVersion(void)
{
    record("GetForVersion");
    return PLUGIN_VERSION;
}
#endif

#ifndef WITHOUT_PlugStyler
const char* PlugStyler(void)
{
    record("PlugStyler");
    return PLUGIN_KIND;
}
#endif

#ifndef WITHOUT_SetMenuHandle
const char* SetMenuHandle(void* startMenu, void* entry, int position)
{
    record("SetMenuHandle " + pointer(startMenu) + " " + pointer(entry) + " " + number(position));
    return result("菜单:" + fileName());
}
#endif

#ifndef WITHOUT_SetSendMethed
const char* SetSendMethed(int a, int b, int c)
{
    record("SetSendMethed " + number(a) + " " + number(b) + " " + number(c));
    return result("UDP广播");
}
#endif

#ifndef WITHOUT_DllExec
const char* DllExec(void)
{
    record("DllExec");
    return result("ok");
}
#endif

#ifndef WITHOUT_OnMenuClick
void OnMenuClick(void)
{
    record("OnMenuClick");
}
#endif

#ifndef WITHOUT_OnUserListChange
void OnUserListChange(const char* const* names, int count)
{
    std::string line = "OnUserListChange";
    for (int i = 0; i < count; ++i) {
        line += i == 0 ? " " : ",";
        line += names[i];
    }
    record(line);
}
#endif

#if defined(PLUGIN_PICTURE)
namespace {
// 4 × 4: magenta in the top-left and bottom-right corners, red right of the
// top-left corner, green elsewhere.
#if PLUGIN_PICTURE == 1
const unsigned char picture[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00,
                                 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x18, 0x49, 0x44, 0x41, 0x54, 0x78,
                                 0xda, 0x63, 0xf8, 0xcf, 0xf0, 0xff, 0x3f, 0x03, 0x03, 0xc3, 0x02, 0x30, 0x82, 0x52,
                                 0xf8, 0x38, 0x40, 0xf5, 0x00, 0x5d, 0xcb, 0x0d, 0x1c, 0x7b, 0xdf, 0x1f, 0xf3, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
#else
const unsigned char picture[] = {
    0x42, 0x4d, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x30, 0x00, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0xff, 0x00, 0xff, 0x00, 0xa0,
    0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00, 0x00,
    0xa0, 0x00, 0x00, 0xa0, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00, 0xa0, 0x00, 0x00, 0xa0, 0x00};
#endif
} // namespace

const unsigned char* MenuBitMap(int* size)
{
    record("MenuBitMap");
    *size = static_cast<int>(sizeof picture);
    return picture;
}
#endif
