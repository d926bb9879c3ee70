#pragma once

#include <string>
#include <vector>

// What every box of money is tried with: the figures it refuses, each with the end of its notice after the box's
// name, and the figures it takes, each with what goes to the clinic from a box that sends the figure itself,
// from one that sends it to the cent, and from a price per 1000 g that the clinic keeps per gram.
namespace MoneyFigures {

struct Refused
{
    std::string typed;
    std::string why;
};

struct Taken
{
    std::string typed;
    std::string trimmed;
    std::string cents;
    std::string perGram;
};

inline std::vector<Refused> RefusedFigures()
{
    const std::string notANumber = "只能填写数字，请重新填写！";
    const std::string tooLong = "的整数部分不能超过9位，请重新填写！";
    return {
        {".5", notANumber},
        {"12.", notANumber},
        {"12.345", "最多只能填写两位小数，请重新填写！"},
        {"12345678901", tooLong},
        {std::string(10000, '9'), tooLong},
        {"12元", notANumber},
        {"-5", "不能小于0，请重新填写！"},
        {"1e3", notANumber},
    };
}

inline std::vector<Taken> TakenFigures()
{
    return {
        {"12", "12", "12.00", "0.01200"},
        {"12.5", "12.5", "12.50", "0.01250"},
        {"0.50", "0.50", "0.50", "0.00050"},
        {" 12.50 ", "12.50", "12.50", "0.01250"},
    };
}

// A short name of a figure for a test's trace: a figure of ten thousand digits is not printed whole.
inline std::string Traced(const std::string& typed)
{
    return typed.size() > 20 ? std::to_string(typed.size()) + " digits" : "\"" + typed + "\"";
}

} // namespace MoneyFigures
