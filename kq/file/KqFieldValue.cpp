/*
 * Defines the holder's virtual destructor; its members release what they hold.
 */
#include "kq/file/KqFieldValue.h"

KqFieldValue::~KqFieldValue() = default;
