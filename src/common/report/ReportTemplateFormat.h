#pragma once

// The template file's format: its name and version, and the longest length it holds (centimetres).
namespace ReportTemplateFormat {

constexpr const char* kName = "vantiro-report";
constexpr int kVersion = 1;
constexpr double kMostLength = 500.0;

} // namespace ReportTemplateFormat
