#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"
#include "support/clinic/ClinicVisits.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// A record's images: the upload link of its QR code, the phone's upload (two pictures, which the server then
// announces on its own) and deleting one. The pictures themselves are kept on an HTTP server of their own.

namespace {

// How long after the upload link is handed out the phone has uploaded its pictures.
constexpr std::chrono::milliseconds kUploadDelay{200};

Json::Value* findVisit(ClinicExchange& exchange, const std::string& account, const std::string& number)
{
    return FindVisit(exchange.State(), account, number);
}

std::vector<std::string> imagesOf(const Json::Value& visit)
{
    std::vector<std::string> images;
    const std::string list = TextMember(visit, "images");
    size_t start = 0;
    while (start <= list.size()) {
        const size_t bar = list.find('|', start);
        const std::string piece = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!piece.empty()) {
            images.push_back(piece);
        }
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    return images;
}

std::string joined(const std::vector<std::string>& images)
{
    std::string list;
    for (const std::string& image : images) {
        list += (list.empty() ? "" : "|") + image;
    }
    return list;
}

void replyFailed(ClinicExchange& exchange)
{
    Json::Value reply;
    reply["state"] = "0";
    exchange.Reply(reply);
}

// The link the phone opens; once it has, the two pictures it uploads are added and announced.
void outpatient_1017(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    const std::string account = exchange.Account();
    if (findVisit(exchange, account, number) == nullptr) {
        replyFailed(exchange);
        return;
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["url"] = "https://clinic.vantiro.example/upload?medical_record_number=" + number;
    exchange.Reply(reply);
    // A scheduled action has no request of its own: it keeps the account of this one.
    exchange.Later(kUploadDelay, [account, number](ClinicExchange& later) {
        Json::Value* visit = findVisit(later, account, number);
        if (visit == nullptr) {
            return;
        }
        std::vector<std::string> images = imagesOf(*visit);
        for (const char* file : {"/record-images/tongue.png", "/record-images/pulse.png"}) {
            const std::string link = later.ImageHost() + file;
            if (std::find(images.begin(), images.end(), link) == images.end()) {
                images.push_back(link);
            }
        }
        (*visit)["images"] = joined(images);
        later.Print("images uploaded to " + number);
        Json::Value message;
        message["type"] = "outpatient_1018";
        message["state"] = "1";
        message["medical_record_number"] = number;
        message["images"] = joined(images);
        later.Send(message);
    });
}

void outpatient_1019(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    Json::Value* visit = findVisit(exchange, exchange.Account(), number);
    const std::string url = exchange.Member("url");
    std::vector<std::string> images = visit ? imagesOf(*visit) : std::vector<std::string>();
    const auto found = std::find(images.begin(), images.end(), url);
    if (found == images.end()) {
        replyFailed(exchange);
        return;
    }
    images.erase(found);
    (*visit)["images"] = joined(images);
    exchange.Print("image deleted from " + number);
    Json::Value reply;
    reply["state"] = "1";
    reply["medical_record_number"] = number;
    reply["images"] = joined(images);
    exchange.Reply(reply);
}

} // namespace

void AddRecordImageHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_1017", outpatient_1017, ClinicAccess::LoggedIn);
    table.Add("outpatient_1019", outpatient_1019, ClinicAccess::LoggedIn);
}
