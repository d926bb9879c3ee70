#pragma once

#include <string>

// The record-template file a new installation starts with, byte for byte: the ten record-module sections in
// file order, each with its "state" switch, GBK, CR LF.
std::string DefaultRecordTemplate();
