/* Fiscal operations a shop's till and purchases use, the sale and purchase document types
   and the payment terms of the demo company. */
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('1102', 'Compra para comercialização', 'Compras de mercadorias a serem comercializadas.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('1202', 'Devolução de venda de mercadoria adquirida ou recebida de terceiros', 'Devoluções de vendas de mercadorias adquiridas ou recebidas de terceiros.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('1403', 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária', 'Compras de mercadorias sujeitas ao regime de substituição tributária.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('1411', 'Devolução de venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária', 'Devoluções de vendas de mercadorias sujeitas ao regime de substituição tributária.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('2102', 'Compra para comercialização', 'Compras de outro estado de mercadorias a serem comercializadas.', 'T');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('5102', 'Venda de mercadoria adquirida ou recebida de terceiros', 'Vendas de mercadorias adquiridas ou recebidas de terceiros, sem industrialização no estabelecimento.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('5202', 'Devolução de compra para comercialização', 'Devoluções de mercadorias compradas para comercialização.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('5405', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído', 'Vendas de mercadorias cujo imposto foi retido anteriormente por substituição tributária.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('5929', 'Lançamento efetuado em decorrência de emissão de documento fiscal relativo a operação ou prestação também registrada em equipamento Emissor de Cupom Fiscal - ECF', 'Nota fiscal emitida para uma venda já registrada em cupom fiscal.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('5949', 'Outra saída de mercadoria ou prestação de serviço não especificado', 'Saídas que não se enquadram nos demais códigos.', 'F');
INSERT INTO OPERACOES (ACODNATOPE, ADESCNATOPE, APLICACAO, CALC_ICMS_INTER) VALUES ('6102', 'Venda de mercadoria adquirida ou recebida de terceiros', 'Vendas para outro estado de mercadorias adquiridas ou recebidas de terceiros.', 'T');

/* The sale type is the one the till records on its documents (the smallest ID of type "01"). */
INSERT INTO TIPOS_NOTA (ID, ADESCRICAO, ATIPO, ATUALIZAR, LBAIXA_ESTOQUE, LIMPRIME_NOBS, CST_PIS, CST_COFINS, PRIORIDADE, SERIE_DEFAULT_NFE) VALUES (1, 'VENDA', '01', 'T', 'T', 'F', '01', '01', 1, '1');
INSERT INTO TIPOS_NOTA (ID, ADESCRICAO, ATIPO, ATUALIZAR, LATLZ_FRETE, LATLZ_ICMS, LATLZ_IPI, LATLZ_PRECOCOMPRA, LBAIXA_ESTOQUE, CST_PIS, CST_COFINS, PRIORIDADE) VALUES (2, 'COMPRA', '02', 'T', 'T', 'T', 'T', 'T', 'T', '50', '50', 2);
ALTER SEQUENCE TIPOS_NOTA_IDGEN RESTART WITH 100;

INSERT INTO PRAZOS (ACODPRAZO, ADESCRICAO, SPRAZO1, SPRAZO2, SPRAZO3, VR_MIN, PERC_DESC) VALUES (1, '30/60/90 DIAS', 30, 60, 90, 150, 0);
INSERT INTO PRAZOS (ACODPRAZO, ADESCRICAO, SPRAZO1, VR_MIN, PERC_DESC) VALUES (2, '30 DIAS', 30, 0, 0);
ALTER SEQUENCE PRAZOSIDGEN RESTART WITH 100;
