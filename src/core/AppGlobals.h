#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <atomic>
#include <cstdint>

class ClientApplication;

// The application's process-wide values. Each holds its initial value before any other code of the program
// runs (constant initialisation, or the earliest dynamic initialisation for the two built-in texts) and
// lives until the process ends. The UI thread owns them, except the flags that other threads really share,
// which are atomic. The RSA key pair is not built in: it is read from config/rsa_private.pem and
// config/rsa_public.pem by the password encryption.

// Connection and process.
// The one start-up object; set once, first thing when it is constructed (before any thread that reads it
// starts), and never cleared.
extern ClientApplication* appInstance;
// 1 from the moment a connect has been asked for, 0 once the client reports the connection closed
// (including a failed attempt).
extern std::atomic<int32_t> connectionUp;
// The clinic server's IPv4 address, a build setting; tests may point it at their loopback server.
extern Text serverAddress;
extern uint16_t serverPort;
extern const Text clientVersion;

// Screen and layout: the primary screen's size in pixels, recorded when the main window opens; every page
// layout is computed from it.
extern int32_t screenWidth;
extern int32_t screenHeight;
extern int32_t taskbarThickness;
// The kit's descriptions of the font "微软雅黑" in sizes 18, 16, 14 and 12, made by the working-files step.
extern ByteBuffer fontYaHei18;
extern ByteBuffer fontYaHei16;
extern ByteBuffer fontYaHei14;
extern ByteBuffer fontYaHei12;

// Printing and paging.
// "病历表", "处方笺" or "消费单": the template the report designer opens.
extern Text printTemplateKind;
// The JSON text of the visit row picked in the charge or dispensing queue, then each charge or dispensing
// reply's text behind "\r\n分割\r\n".
extern Text PrintData;
extern Text reportConnectionString;
// The pages sent as "p" of the catalogue and receipt-list requests; 0 until the page is first used.
extern int32_t catalogPageNumber;
extern int32_t receiptPageNumber;

// The template library's selection. The names are emptied when the manager opens; the ids (decimal texts)
// keep their last values.
extern Text templateTopCategoryName;
extern Text templateLeftCategoryName;
extern Text templateTopCategoryId;
extern Text templateLeftCategoryId;

// Updater: set to 1 by the download's progress callback (download thread) when the download is complete,
// polled by the install step (worker thread).
extern std::atomic<int32_t> updateDownloadFinished;
