#pragma once
/* A script module: a shared object ("*.mod2") offering named functions to Lua
 * scripts, which reach it by its file's base name through obj.module. Each
 * function is called with the call table below, through which it reads the
 * script's arguments and pushes its results. Self-contained C: a module is
 * built against these headers alone. */
#include "PluginTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Argument indexes are 0-based; one below 0 or not below the argument count
 * reads as 0, 0.0, null or false. Texts are UTF-8 and stay valid during the
 * call. A set error discards the pushed results and raises a Lua error. */
typedef struct SCRIPT_MODULE_CALL {
    int (*get_param_num)(void);
    int (*get_param_int)(int index);
    double (*get_param_double)(int index);
    const char* (*get_param_string)(int index);
    void* (*get_param_data)(int index);
    int (*get_param_table_int)(int index, const char* key);
    double (*get_param_table_double)(int index, const char* key);
    const char* (*get_param_table_string)(int index, const char* key);
    int (*get_param_array_num)(int index);
    int (*get_param_array_int)(int index, int i);
    double (*get_param_array_double)(int index, int i);
    const char* (*get_param_array_string)(int index, int i);
    void (*push_result_int)(int value);
    void (*push_result_double)(double value);
    void (*push_result_string)(const char* text);
    void (*push_result_data)(void* data);
    void (*push_result_table_int)(const char** keys, int* values, int count);
    void (*push_result_table_double)(const char** keys, double* values, int count);
    void (*push_result_table_string)(const char** keys, const char** values, int count);
    void (*push_result_array_int)(int* values, int count);
    void (*push_result_array_double)(double* values, int count);
    void (*push_result_array_string)(const char** values, int count);
    void (*set_error)(const char* text);
    bool (*get_param_boolean)(int index);
    void (*push_result_boolean)(bool value);
} SCRIPT_MODULE_CALL;

typedef struct SCRIPT_MODULE_FUNCTION {
    const char16_t* name; /* as scripts call it; null ends the table's list */
    void (*func)(SCRIPT_MODULE_CALL* call);
} SCRIPT_MODULE_FUNCTION;

typedef struct SCRIPT_MODULE_TABLE {
    const char16_t* information;
    SCRIPT_MODULE_FUNCTION* functions;
} SCRIPT_MODULE_TABLE;

TV_STATIC_ASSERT(sizeof(SCRIPT_MODULE_CALL) == 25 * sizeof(void*), "the call table holds 25 pointers");
TV_STATIC_ASSERT(offsetof(SCRIPT_MODULE_CALL, get_param_boolean) == 23 * sizeof(void*), "call table order");
TV_STATIC_ASSERT(sizeof(SCRIPT_MODULE_FUNCTION) == 16, "module function entry layout");
TV_STATIC_ASSERT(sizeof(SCRIPT_MODULE_TABLE) == 16, "module table layout");

#ifdef __cplusplus
}
#endif
