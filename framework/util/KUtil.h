// The framework's static toolbox, all of it: easing, randomness, ids and values, text
// parsing, run-time types, files, waits, node operations, geometry, animation, picking, the
// user interface and meshes. The desktop services are apart, in framework/util/desktop.
#pragma once

#include "framework/data/KUtilSerialization.h"
#include "framework/util/KUtilAnimation.h"
#include "framework/util/KUtilColliders.h"
#include "framework/util/KUtilEase.h"
#include "framework/util/KUtilFiles.h"
#include "framework/util/KUtilGeometry.h"
#include "framework/util/KUtilIds.h"
#include "framework/util/KUtilMesh.h"
#include "framework/util/KUtilNodes.h"
#include "framework/util/KUtilParse.h"
#include "framework/util/KUtilPicking.h"
#include "framework/util/KUtilRandom.h"
#include "framework/util/KUtilThreads.h"
#include "framework/util/KUtilTypes.h"
#include "framework/util/KUtilUI.h"
