#pragma once

#include "platform/keyinjector.h"

#include <QString>

#include <memory>

// The keyboard backend the program types through, chosen at run time.
struct KeyInjectorChoice
{
    // Never null: when no backend works, one that drops every event.
    std::unique_ptr<KeyInjector> injector;
    // Empty when keys can be typed; otherwise a message for the user saying why not
    // and what to do.
    QString problem;
};

// Picks the first backend of this platform that works: on Windows keybd_event, on
// X11 the XTest extension. A problem is also logged as a warning, once per call.
KeyInjectorChoice createKeyInjector();
