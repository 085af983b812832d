; SCREEN.COM FILE: writes to FILE what a DOS test needs to know once a program has ended: the
; BIOS video mode, the keystroke left waiting (which it then takes, so that the batch file goes
; on), and the 80x25 text screen, one line per row.
org 0x100
cpu 8086

    cld
    ; The file name: the command tail, leading spaces skipped, ended at the carriage return.
    mov si, 0x81
.skip:
    lodsb
    cmp al, ' '
    je .skip
    dec si
    mov [name], si
.find_end:
    lodsb
    cmp al, ' '
    ja .find_end
    mov byte [si - 1], 0

    mov di, out
    mov ah, 0x0F
    int 0x10
    mov [mode_value], al
    mov si, text_mode
    call copy
    mov al, [mode_value]
    call hex
    mov si, text_key
    call copy
    mov ah, 0x01
    int 0x16
    jz .no_key
    mov ah, 0x00
    int 0x16
    call hex
    jmp .rows
.no_key:
    mov si, text_none
    call copy
.rows:
    mov ax, 0x0A0D
    stosw
    push ds
    mov ax, 0xB800
    mov ds, ax
    xor si, si
    mov dx, 25
.row:
    mov cx, 80
.char:
    lodsw
    stosb
    loop .char
    mov ax, 0x0A0D
    stosw
    dec dx
    jnz .row
    pop ds

    mov ah, 0x3C
    xor cx, cx
    mov dx, [name]
    int 0x21
    jc .fail
    mov bx, ax
    mov cx, di
    sub cx, out
    mov dx, out
    mov ah, 0x40
    int 0x21
    mov ah, 0x3E
    int 0x21
    mov ax, 0x4C00
    int 0x21
.fail:
    mov ax, 0x4C01
    int 0x21

; Appends the zero-terminated string at SI.
copy:
    lodsb
    test al, al
    jz .done
    stosb
    jmp copy
.done:
    ret

; Appends AL as two hexadecimal digits.
hex:
    push ax
    mov cl, 4
    shr al, cl
    call digit
    pop ax
    and al, 15
digit:
    cmp al, 10
    jb .number
    add al, 'A' - 10
    stosb
    ret
.number:
    add al, '0'
    stosb
    ret

text_mode: db 'mode ', 0
text_key: db 13, 10, 'key ', 0
text_none: db 'none', 0
name: dw 0
mode_value: db 0
out:
