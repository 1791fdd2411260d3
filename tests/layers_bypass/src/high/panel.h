/*
 * An empty type in high, there for low/spaced.h to include.
 */
#pragma once
struct Panel {};
