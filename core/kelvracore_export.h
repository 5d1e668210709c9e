/*
 * Classes marked KELVRA_CORE_EXPORT are exported where KELVRA_CORE_LIBRARY is defined, imported
 * elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(KELVRA_CORE_LIBRARY)
#define KELVRA_CORE_EXPORT Q_DECL_EXPORT
#else
#define KELVRA_CORE_EXPORT Q_DECL_IMPORT
#endif
