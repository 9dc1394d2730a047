/* Demo stations 1 and 2, their coupon counters at 0. */
INSERT INTO ESTACOES (ID, ULT_CUPOM_NF) VALUES (1, 0);
INSERT INTO ESTACOES (ID, ULT_CUPOM_NF) VALUES (2, 0);
