#pragma once

//! The pictures of the sign-in, guest, progress and advert screens (resources/app.qrc).
class QEVAppImages {
public:
    //! Registers the pictures with the resource system; safe to call any number of times.
    static void ensureLoaded();
};
