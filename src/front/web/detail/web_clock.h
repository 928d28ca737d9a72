// A clock for the browser: the intro's time in dot-clock ticks, kept in step
// with the page's own time, whose waits hand control back to the browser
// until its next animation frame (the blocking sequence is kept by
// ASYNCIFY).
#ifndef YEX_FRONT_WEB_DETAIL_WEB_CLOCK_H
#define YEX_FRONT_WEB_DETAIL_WEB_CLOCK_H

#include <memory>

#include "pc/machine.h"

namespace yex {

// `beforeYield` runs each time control goes back to the browser: the moment
// to hand the newest frame to the canvas.
std::unique_ptr<Clock> MakeWebClock(void (*beforeYield)());

}  // namespace yex

#endif
