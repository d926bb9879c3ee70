#include "core/AppGlobals.h"

#ifndef VANTIRO_SERVER_ADDRESS
#error "VANTIRO_SERVER_ADDRESS must name the clinic server's address"
#endif

// The numbers, pointers and buffers below are constant-initialised; the texts start empty (not every compiler
// can construct a standard string at compile time), and the two built-in texts take their value before any
// other dynamic initialisation of the program, so no code sees them empty.

constinit ClientApplication* appInstance = nullptr;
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

Text printTemplateKind;
Text PrintData;
Text reportConnectionString;
constinit int32_t catalogPageNumber = 0;
constinit int32_t receiptPageNumber = 0;

Text templateTopCategoryName;
Text templateLeftCategoryName;
Text templateTopCategoryId;
Text templateLeftCategoryId;

constinit std::atomic<int32_t> updateDownloadFinished{0};
