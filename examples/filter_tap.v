// The walk-through's design in Verilog: scaled is sample * (-77), two clocks later.
`timescale 1ns / 1ps
module filter_tap (input wire clk, input wire [7:0] sample, output wire [15:0] scaled);
    SCALE tap (.x(sample), .clk(clk), .y(scaled));
endmodule
