// Compiled once for each layer with that layer's own include paths (see
// CMakeLists.txt): a header a layer must not use is one it can't even name.

#if defined(FACE_LAYER_LANGUAGE)
#if __has_include("host.h") || __has_include("canvas.h") || __has_include("mouse_watch.h")
#error "the logic's language reaches the layers built on it"
#endif
#if !__has_include("failure.h") || !__has_include("runtime.h")
#error "the probe is not given the language's include paths"
#endif

#elif defined(FACE_LAYER_LOGIC)
#if __has_include("canvas.h") || __has_include("codes.h") || __has_include("utf8.h")
#error "the logic reaches the hosts' shared code"
#endif
#if __has_include("x11_window.h") || __has_include("x11_host.h")
#error "the logic reaches the X11 host"
#endif
#if __has_include("win32_window.h") || __has_include("win32_host.h")
#error "the logic reaches the Windows host"
#endif
#if !__has_include("host.h") || !__has_include("winapi.h") || !__has_include("resource_ids.h")
#error "the probe is not given the logic's include paths"
#endif

#elif defined(FACE_LAYER_HOST_SHARED) || defined(FACE_LAYER_HOST)
#if __has_include("mouse_watch.h") || __has_include("commands.h") || __has_include("trimmer.h")
#error "host code reaches the logic's headers"
#endif
#if __has_include("app_modul.h") || __has_include("program.h")
#error "host code reaches the logic's start-up"
#endif
#if defined(FACE_LAYER_HOST_SHARED)
#if __has_include("x11_window.h") || __has_include("win32_window.h")
#error "the hosts' shared code reaches a host"
#endif
#elif __has_include("x11_window.h") == __has_include("win32_window.h")
#error "a host reaches the other host"
#endif
#if !__has_include("host.h") || !__has_include("canvas.h")
#error "the probe is not given the host code's include paths"
#endif

#else
#error "no layer named"
#endif
