// The message library: one-line notices to the camera's other programs.
#pragma once
#include <string>
#include <vector>

int send_pipe_msg(const char *path, const char *text);
int send_file_msg(const char *path, const char *text);
int CameraSendMsg(int code, int a1, int a2, int a3, int a4, int a5, int a6);
int g_F_n_CameraSendMsg(const char *channel, int code, int a1, int a2, int a3, int a4, int a5, int a6);
int g_F_n_SendMessageCommand(int code);
int g_F_n_SendEventMsg(int kind, const char *text);
void g_S_VARestart();
void g_S_SendPropertyChangePipe(const char *property, int a, int b);
void g_S_SendUserChangePipe(const char *user);
int g_F_n_SendKvdNotify(int kind, int code, ...);
int trigger_ir(const char *mode);
int trigger_icr(const char *mode);
int trigger_imgctrl(const char *mode);
int change_PhotoSensorMode(const char *mode);
int create_client_unix_domain_socket(const char *path);
// The camera's connection logger: one line per client that connects to or leaves a stream.
extern "C" void write_connection_log(const char *action, const char *peer, const char *service);

// With the simulated command backend, calls that go to the motor controller, the video daemons
// and the IR/ICR hardware are recorded in order as "name arg1 arg2 ..." (the last 10,000, and
// every one in <root>/.sim/messages.log).
std::vector<std::string> message_recorded_calls();
// Records one such call of another platform piece (simulation only).
void message_record(std::string entry);
void message_clear_recorded();
