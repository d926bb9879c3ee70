#include "core/AppGlobals.h"

#ifndef VANTIRO_SERVER_ADDRESS
#error "VANTIRO_SERVER_ADDRESS must name the clinic server's address"
#endif

// Every value below is constant-initialised, except the two built-in texts, which take their value before
// any other dynamic initialisation of the program, so no code sees them empty.

constinit rg_startup_class* appInstance = nullptr;
constinit std::atomic<int32_t> connectionUp{0};
[[gnu::init_priority(101)]] Text serverAddress(VANTIRO_SERVER_ADDRESS);
constinit uint16_t serverPort = 20061;
[[gnu::init_priority(101)]] const Text clientVersion("1.0.0.22");

constinit int32_t screenWidth = 0;
constinit int32_t screenHeight = 0;
constinit int32_t taskbarThickness = 0;
constinit ByteBuffer fontYaHei18;
constinit ByteBuffer fontYaHei16;
constinit ByteBuffer fontYaHei14;
constinit ByteBuffer fontYaHei12;

constinit Text printTemplateKind;
constinit Text PrintData;
constinit Text reportConnectionString;
constinit int32_t catalogPageNumber = 0;
constinit int32_t receiptPageNumber = 0;

constinit Text templateTopCategoryName;
constinit Text templateLeftCategoryName;
constinit Text templateTopCategoryId;
constinit Text templateLeftCategoryId;

constinit std::atomic<int32_t> updateDownloadFinished{0};
