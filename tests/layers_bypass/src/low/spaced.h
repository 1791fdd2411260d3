#pragma once
// clang-format off
# include "high/panel.h"
// clang-format on
