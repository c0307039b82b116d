// The framework's static toolbox, all of it: easing, randomness, ids and values, text
// parsing, run-time types, files, waits and node operations.
#pragma once

#include "framework/data/KUtilSerialization.h"
#include "framework/util/KUtilColliders.h"
#include "framework/util/KUtilEase.h"
#include "framework/util/KUtilFiles.h"
#include "framework/util/KUtilGeometry.h"
#include "framework/util/KUtilIds.h"
#include "framework/util/KUtilNodes.h"
#include "framework/util/KUtilParse.h"
#include "framework/util/KUtilRandom.h"
#include "framework/util/KUtilThreads.h"
#include "framework/util/KUtilTypes.h"
