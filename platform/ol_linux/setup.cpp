// The drawing kit's setup: Allegro, the window and its GL context, and the test seams.
#include "platform/ol_linux/internal.h"

#include <cerrno>
#include <cstdlib>

namespace ol {

using namespace kit;

namespace {
bool refuse(const std::string& why) {
    K().why = why;
    Log(why);
    return false;
}
}  // namespace

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer) {
    if (K().programUp) return true;
    K().why.clear();
    if (K().recording) {
        // No display: Allegro's system-less driver still gives config files and file helpers.
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return refuse("Couldn't start Allegro without a system");
        K().programUp = true;
        return true;
    }
    if (allegro_init() != 0) {
        // Allegro seldom says why; a missing display is the usual reason.
        std::string why = whyNoDisplay();
        if (why.empty()) why = *allegro_error ? allegro_error : "Allegro's system driver didn't start";
        return refuse("Couldn't start Allegro: " + why);
    }
    if (keyboard && install_keyboard() != 0) return refuse("Couldn't install the keyboard");
    if (mouse && install_mouse() < 0) Log("Couldn't install the mouse");
    if (timer && install_timer() != 0) return refuse("Couldn't install the timer");
    if (install_allegro_gl() != 0)
        return refuse(std::string("Couldn't install AllegroGL: ") +
                      (*allegro_error ? allegro_error : "no OpenGL for this display"));
    K().programUp = true;
    return true;
}

std::string Setup::LastError() { return K().why; }

bool Setup::SetupScreen(int w, int h, bool fullscreen, int colorDepth, int zDepth, int) {
    K().why.clear();
    if (K().gate && !K().gate(w, h, fullscreen)) return refuse("Screen mode refused: " + std::to_string(w) + "x" + std::to_string(h));
    if (K().recording) {
        K().screenW = w;
        K().screenH = h;
        K().screenUp = true;
        return true;
    }
    if (!K().programUp) return refuse("The program side isn't set up");
    if (K().screenUp) ShutdownScreen();
    // Suggested, not required: Mesa under Xvfb refuses a required 32-bit colour.
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, colorDepth);
    allegro_gl_set(AGL_Z_DEPTH, zDepth);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, fullscreen ? FALSE : TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_RENDERMETHOD | AGL_WINDOWED);
    const unsigned long helper = allegroWindow();
    if (set_gfx_mode(fullscreen ? GFX_OPENGL_FULLSCREEN : GFX_OPENGL_WINDOWED, w, h, 0, 0) != 0)
        return refuse(std::string("Couldn't open a ") + std::to_string(w) + "x" + std::to_string(h) +
                      (fullscreen ? " full screen: " : " window: ") +
                      (*allegro_error ? allegro_error : "the OpenGL driver refused the mode"));
    // AllegroGL draws in a window of its own; Allegro's first one stays hidden,
    // and without a title nothing takes it for the game's window.
    if (helper && glWindow() != helper) untitleWindow(helper);
    K().screenW = w;
    K().screenH = h;
    K().screenUp = true;
    K().backStale = false;
    K().clipOn = false;  // a new context clips nothing
    K().blendOn = false;  // nor blends
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    K().swapKeepsBack = swapKeepsBackBuffer();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    K().target = nullptr;
    setupCombiners();
    bindTarget();
    applyBlender();
    applyWriteMode();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Log(std::string("Screen ") + std::to_string(w) + "x" + std::to_string(h) + " on " +
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

bool Setup::IsScreenSetUp() { return K().screenUp; }

void Setup::ShutdownScreen() {
    if (!K().screenUp) return;
    if (!K().recording) {
        flushBatch();
        for (AtlasPage& p : K().pages) glDeleteTextures(1, &p.tex);
        if (K().ramp) glDeleteTextures(1, &K().ramp);
    }
    K().pages.clear();
    K().ramp = 0;
    ++K().gen;
    K().target = nullptr;
    K().screenUp = false;
}

void Setup::UseRecordingBackend(bool on) { K().recording = on; }
bool Setup::IsRecording() { return K().recording; }
void Setup::SetScreenGate(std::function<bool(int, int, bool)> gate) { K().gate = std::move(gate); }

const std::vector<DrawCall>& Recorder::Calls() { return K().calls; }
void Recorder::Clear() { K().calls.clear(); }

}  // namespace ol
