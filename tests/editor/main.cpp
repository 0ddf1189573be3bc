// The editor tests run on JUCE's message thread: this thread, with the
// framework's GUI set up for the whole run.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

// After JUCE's headers: X11's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>

namespace
{
// A bare X server (Xvfb in CI) runs no window manager, so the atoms a window
// manager would have registered do not exist, and JUCE sets some of them on
// every new window whether they exist or not: the server rejects that and
// Xlib ends the process. Registering them first, on a connection kept open
// for the whole run (the server forgets its atoms when its last client
// leaves), gives the windows what a desktop session gives them.
void registerWindowManagerAtoms()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;
    static void* display = openDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);
}

// Without a window manager some window properties are refused with BadAtom
// (a property the framework sets that no desktop component has named yet),
// and Xlib's default handler then ends the whole test run. Such a refusal
// only leaves a hint for a window manager unset, so it is let pass; every
// other X error still goes to the previous handler.
using ErrorHandler = int (*) (Display*, XErrorEvent*);
ErrorHandler previousHandler = nullptr;

int tolerateMissingAtoms (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadAtom)
        return 0;
    return previousHandler != nullptr ? previousHandler (display, error) : 0;
}

void tolerateMissingWindowManagerAtoms()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        previousHandler = setHandler (tolerateMissingAtoms);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    registerWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    tolerateMissingWindowManagerAtoms();
    return RUN_ALL_TESTS();
}
