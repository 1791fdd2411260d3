#pragma once
// The eleven movable on-screen controls as (name, number) pairs; the number picks the control's
// saved keys ("Customized<number>", "<name>X" ...). The numbering is fixed and not alphabetical.
// Each user expands X(name, number) into what it needs, so every control has the same code.
#define SQUAD_CONTROLS(X) \
    X(Fire, 1)            \
    X(Zoom, 2)            \
    X(GunChange, 3)       \
    X(GunPickup, 4)       \
    X(GunDrop, 5)         \
    X(Jump, 6)            \
    X(Movement, 7)        \
    X(Reload, 8)          \
    X(Run, 9)             \
    X(Crouch, 10)         \
    X(Gernade, 11)
