#pragma once
# include "high/panel.h"
