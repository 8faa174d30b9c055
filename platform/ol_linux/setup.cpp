// The drawing kit's setup: Allegro, the window and its GL context, and the test seams.
#include "platform/ol_linux/internal.h"

#include <cerrno>
#include <cstdlib>

namespace ol {

using namespace kit;

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer) {
    if (K().programUp) return true;
    if (K().recording) {
        // No display: Allegro's system-less driver still gives config files and file helpers.
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
        K().programUp = true;
        return true;
    }
    if (allegro_init() != 0) {
        Log(std::string("Couldn't start Allegro: ") + allegro_error);
        return false;
    }
    if (keyboard && install_keyboard() != 0) {
        Log("Couldn't install the keyboard");
        return false;
    }
    if (mouse && install_mouse() < 0) Log("Couldn't install the mouse");
    if (timer && install_timer() != 0) {
        Log("Couldn't install the timer");
        return false;
    }
    if (install_allegro_gl() != 0) {
        Log(std::string("Couldn't install AllegroGL: ") + allegro_error);
        return false;
    }
    K().programUp = true;
    return true;
}

bool Setup::SetupScreen(int w, int h, bool fullscreen, int colorDepth, int zDepth, int) {
    if (K().gate && !K().gate(w, h, fullscreen)) {
        Log("Screen mode refused: " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    if (K().recording) {
        K().screenW = w;
        K().screenH = h;
        K().screenUp = true;
        return true;
    }
    if (!K().programUp) return false;
    if (K().screenUp) ShutdownScreen();
    // Suggested, not required: Mesa under Xvfb refuses a required 32-bit colour.
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, colorDepth);
    allegro_gl_set(AGL_Z_DEPTH, zDepth);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, fullscreen ? FALSE : TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_RENDERMETHOD | AGL_WINDOWED);
    if (set_gfx_mode(fullscreen ? GFX_OPENGL_FULLSCREEN : GFX_OPENGL_WINDOWED, w, h, 0, 0) != 0) {
        Log(std::string("Couldn't open a ") + std::to_string(w) + "x" + std::to_string(h) +
            (fullscreen ? " full screen: " : " window: ") + allegro_error);
        return false;
    }
    K().screenW = w;
    K().screenH = h;
    K().screenUp = true;
    K().screenTex = makeTexture(w, h, nullptr);
    glGenFramebuffers(1, &K().screenFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, K().screenFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, K().screenTex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log("Couldn't make the off-screen frame");
        ShutdownScreen();
        return false;
    }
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
        if (K().screenFbo) glDeleteFramebuffers(1, &K().screenFbo);
        if (K().screenTex) glDeleteTextures(1, &K().screenTex);
        for (AtlasPage& p : K().pages) glDeleteTextures(1, &p.tex);
        if (K().ramp) glDeleteTextures(1, &K().ramp);
    }
    K().pages.clear();
    K().ramp = 0;
    ++K().gen;
    K().screenFbo = K().screenTex = 0;
    K().target = nullptr;
    K().screenUp = false;
}

void Setup::UseRecordingBackend(bool on) { K().recording = on; }
bool Setup::IsRecording() { return K().recording; }
void Setup::SetScreenGate(std::function<bool(int, int, bool)> gate) { K().gate = std::move(gate); }

const std::vector<DrawCall>& Recorder::Calls() { return K().calls; }
void Recorder::Clear() { K().calls.clear(); }

}  // namespace ol
