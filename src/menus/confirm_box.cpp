/*
 * Draws a modal question and reports which of its two buttons was clicked; build must run before
 * the first ask.
 */
#include "menus/confirm_box.h"

#include "platform/color.h"
#include "present/draw.h"

void confirm_box::build(const std::string& yes_caption, const std::string& no_caption) {
    yes.init(280, 300, 110, 22, yes_caption, 5, makecol(255, 255, 255));
    no.init(410, 300, 110, 22, no_caption, 5, makecol(255, 255, 255));
}

int confirm_box::ask(const std::string& question) {
    buffer_rectrounded(250, 240, 550, 340, makecol(64, 64, 64), 0.95f, 6.0f);
    buffer_textout_centre_ex(med, question, 400, 260, makecol(255, 255, 255), 1.0f);
    yes.check();
    no.check();
    const bool y = yes.clicked(), n = no.clicked();
    // Yes wins if both buttons report a click in the same tick.
    return y ? 1 : n ? 0 : -1;
}
