/*
 * Builds and sends the messages for version check, registration and log-in, nearly all of them
 * without credentials. Each function sends one message and returns nothing; the answers are read
 * elsewhere, such as by ParseVersionReply and ParseWeChatLogon.
 */
#include "core/AppGlobals.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "core/ServerMessage.h"

void Request_version()
{
    ServerMessage::WithoutCredentials("version").Set("number", clientVersion).Send();
}

// The password and its confirmation are encrypted separately and sent as two fields; they are not
// compared here.
void Request_register(const Text& clinicName,
                      const Text& phoneNumber,
                      const Text& password,
                      const Text& confirmation,
                      const Text& smsCode)
{
    ServerMessage::WithoutCredentials("register")
        .Set("ClinicName", clinicName)
        .Set("account", phoneNumber)
        .Set("password", EncryptWithPublicKey(password))
        .Set("pw", EncryptWithPublicKey(confirmation))
        .Set("message_code", smsCode)
        .Send();
}

// Method "1" is the password log-in and sends the same password in two forms, "password" under the
// private key and "password_1" under the public key. With any other method the text goes into
// "password" as given and "password_1" is absent.
void Request_logon(const Text& method, const Text& account, const Text& passwordOrCode)
{
    ServerMessage message = ServerMessage::WithoutCredentials("logon");
    message.Set("method", method).Set("account", account);
    if (method == Text("1")) {
        message.Set("password", EncryptWithPrivateKey(passwordOrCode))
            .Set("password_1", EncryptWithPublicKey(passwordOrCode));
    } else {
        message.Set("password", passwordOrCode);
    }
    message.Send();
}

void Request_register_code(const Text& phoneNumber)
{
    ServerMessage::WithoutCredentials("register_code").Set("account", phoneNumber).Send();
}

void Request_logon_code(const Text& phoneNumber)
{
    ServerMessage::WithoutCredentials("logon_code").Set("account", phoneNumber).Send();
}

void Request_outpatient_wx_1000()
{
    // Binds WeChat to the logged-in account, so unlike its neighbours it carries the credentials.
    ServerMessage::WithCredentials("outpatient_wx_1000").Send();
}

void Request_outpatient_wx_1002()
{
    ServerMessage::WithoutCredentials("outpatient_wx_1002").Send();
}
