/*
 * The interface between Client and a client plug-in: the functions a plug-in
 * library exports, looked up by these exact names. Plain C, so that a plug-in
 * can be written in C or C++ (include this header and define the functions).
 *
 * Installing: put the library (a shared object, e.g. "libmyplugin.so") into
 * the "plugins" folder beside the brenvik-client program and add a value
 * under the client key's subkey "插件": its name is the plug-in's display name
 * (used in messages), its text the library's file name. Client loads only
 * libraries inside that folder; the folder and the library must not be
 * writable by the group or by others.
 *
 * Texts:
 * - Every text a plug-in returns is UTF-8 and zero-terminated, owned by the
 *   plug-in and valid until its next call into the plug-in; Client copies it
 *   at once. A null pointer counts as an empty text.
 * - The names passed to OnUserListChange are UTF-8 and valid only during that
 *   call: copy them to keep them.
 *
 * Everything is called on Client's GUI thread, one call at a time.
 *
 * The order of the calls at Client's start:
 *   GetForVersion    required: "21" or "23"; other versions are refused.
 *   PlugStyler       required: the kind, "1" a start-menu plug-in, "2" a
 *                    messaging plug-in, "4" both; any other text: neither.
 *   MenuBitMap       kinds "1" and "4": the entry's picture.
 *   SetMenuHandle    kinds "1" and "4", required for them.
 *   SetSendMethed    kinds "2" and "4", required for them.
 *   DllExec          required: start the plug-in; only a plug-in whose
 *                    DllExec was called gets OnMenuClick and OnUserListChange.
 * Later:
 *   OnMenuClick      the user chose the plug-in's start-menu entry.
 *   OnUserListChange the list of computers on the network changed (plug-ins
 *                    with a non-empty send-method text only).
 * The library is unloaded when Client exits, after the start menu is gone.
 */
#ifndef BRENVIK_CLIENT_PLUGININTERFACE_H
#define BRENVIK_CLIENT_PLUGININTERFACE_H

#if defined(__GNUC__)
#define BRENVIK_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define BRENVIK_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version the plug-in is built for: "21" or "23". */
BRENVIK_PLUGIN_EXPORT const char* GetForVersion(void);

/* The kind of plug-in: "1", "2" or "4" (see above). */
BRENVIK_PLUGIN_EXPORT const char* PlugStyler(void);

/*
 * The plug-in's start-menu entry has been created. startMenu is the start
 * menu (a QMenu*), entry the entry (a QAction*), both objects of the Qt 6
 * that Client runs with, which the plug-in must be built against to use them;
 * they live until Client exits. position is the entry's index in the menu.
 * Returns the entry's caption.
 */
BRENVIK_PLUGIN_EXPORT const char* SetMenuHandle(void* startMenu, void* entry, int position);

/* Called with (0, 0, 0). Returns the send-method text; empty: the plug-in
 * takes no part in messaging. */
BRENVIK_PLUGIN_EXPORT const char* SetSendMethed(int reserved1, int reserved2, int reserved3);

/* Starts the plug-in. The text returned is not used. */
BRENVIK_PLUGIN_EXPORT const char* DllExec(void);

/* The user chose the plug-in's start-menu entry. */
BRENVIK_PLUGIN_EXPORT void OnMenuClick(void);

/* The computers on the network are now these count names. */
BRENVIK_PLUGIN_EXPORT void OnUserListChange(const char* const* names, int count);

/*
 * The start-menu entry's picture: the bytes of a PNG or BMP file, stored in
 * *size. The colour of the top-left pixel is shown transparent. The bytes
 * stay the plug-in's and must stay valid until the next call into it.
 */
BRENVIK_PLUGIN_EXPORT const unsigned char* MenuBitMap(int* size);

/* The types Client resolves the exports to. */
typedef const char* (*BrenvikGetForVersionFn)(void);
typedef const char* (*BrenvikPlugStylerFn)(void);
typedef const char* (*BrenvikSetMenuHandleFn)(void*, void*, int);
typedef const char* (*BrenvikSetSendMethedFn)(int, int, int);
typedef const char* (*BrenvikDllExecFn)(void);
typedef void (*BrenvikOnMenuClickFn)(void);
typedef void (*BrenvikOnUserListChangeFn)(const char* const*, int);
typedef const unsigned char* (*BrenvikMenuBitMapFn)(int*);

#ifdef __cplusplus
}
#endif

#endif /* BRENVIK_CLIENT_PLUGININTERFACE_H */
