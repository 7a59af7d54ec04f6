// Simulation models of the six Corvana primitive cells, for the structural models that
// edncheck --verilog writes. Compile this file once with every model that uses them, e.g.
//   iverilog -o bench.vvp corvana_primitives.v scale.v bench.v
// A simulation knows each module name once, so every module carries its library's name:
// the cell LUT4 of the EDIF library CORVANA is the module CORVANA_LUT4, which cannot
// meet another vendor's LUT4 compiled into the same simulation.
`timescale 1ns / 1ps
`default_nettype none

// O is bit a of INIT, a = I0 + 2 I1 + 4 I2 + 8 I3.
module CORVANA_LUT4 #(parameter [15:0] INIT = 16'h0000) (input wire I0, input wire I1,
                                                         input wire I2, input wire I3,
                                                         output wire O);
    assign O = INIT[{I3, I2, I1, I0}];
endmodule

module CORVANA_CARRY_MUX (input wire S, input wire DI, input wire CI, output wire O);
    assign O = S ? CI : DI;
endmodule

module CORVANA_CARRY_XOR (input wire LI, input wire CI, output wire O);
    assign O = LI ^ CI;
endmodule

// Q takes D at every rising edge of C; 0 at power-up.
module CORVANA_DFF (input wire D, input wire C, output reg Q);
    initial Q = 1'b0;
    always @(posedge C) Q <= D;
endmodule

module CORVANA_GND (output wire G);
    assign G = 1'b0;
endmodule

module CORVANA_VCC (output wire P);
    assign P = 1'b1;
endmodule

`default_nettype wire
